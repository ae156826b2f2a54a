#!/usr/bin/env bash
# Signs with the project's OpenPGP release key, and checks what it signed:
#
#   openpgp.sh sign [--clear] FILE OUT   OUT: FILE's armoured detached
#                                        signature, or with --clear FILE
#                                        clearsigned; the secret key is the
#                                        armoured file KX_OPENPGP_KEY (its
#                                        passphrase, if any, in the file
#                                        KX_OPENPGP_PASSWORD_FILE)
#   openpgp.sh verify SIGNATURE FILE     exit 0 when SIGNATURE is the
#                                        release key's, for FILE's bytes
#   openpgp.sh fingerprint               the release key's fingerprint
#   openpgp.sh keyring OUT               the release key as a keyring for
#                                        gpgv --keyring
#   openpgp.sh export OUT                the release key, armoured
#
# The release key is the project's keys/openpgp-public-key.asc, or the
# armoured public key KX_OPENPGP_PUBLIC_KEY. gpg runs in a GNUPGHOME of its
# own each time: no user's keyring is read or changed. The work is the
# release tool's (scripts/release_tool/openpgp.py).
PYTHONPATH=$(dirname "$0") exec /usr/bin/python3 -m release_tool.openpgp "$@"
