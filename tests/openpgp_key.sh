# shellcheck shell=bash
# A throwaway OpenPGP key for a test run, sourced by the tests that sign:
#
#   throwaway_openpgp_key NAME SECRET_OUT [PUBLIC_OUT]
#
# makes a key named NAME in a GNUPGHOME of its own, writes its armoured
# secret half to SECRET_OUT (and its public half to PUBLIC_OUT), and leaves
# nothing behind: neither the user's keyring nor a running agent.
throwaway_openpgp_key() {
  local home
  home=$(mktemp -d)
  gpg --homedir "$home" --batch --passphrase '' --quick-gen-key "$1" ed25519 sign never 2>/dev/null
  gpg --homedir "$home" --batch --armor --export-secret-keys >"$2"
  if (($# > 2)); then gpg --homedir "$home" --batch --armor --export >"$3"; fi
  gpgconf --homedir "$home" --kill all
  rm -rf "$home"
}
