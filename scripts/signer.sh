#!/usr/bin/env bash
# Prints the name of whoever signed a Windows executable, as its own
# Authenticode signature gives it: the common name (else the whole subject)
# of the certificate that the signature names as its signer. Prints nothing
# for a file that is not signed.
#
#   signer.sh FILE
#
# Exits 3, with the reason, when the file carries a signature that does not
# fit its bytes (one made for another file), and 1 when the signer's
# certificate is not in the signature: such a file has no signer to name.
# Whether the certificate is one that Windows trusts is not checked here.
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=quote.sh
source "$here/quote.sh"

fail() {
  echo "signer: $*" >&2
  exit 1
}
(($# == 1)) || fail "usage: signer.sh FILE"
file=$1
[[ -f $file ]] || fail "no file $(quote "$file")"

# A serial number, decimal or 0x-hexadecimal, as hexadecimal digits
# without leading zeros.
hex_number() { python3 -c 'import sys; print(format(int(sys.argv[1], 0), "X"))' "$1"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Relative names would read as options when they begin with "-".
[[ $file == /* ]] || file=./$file
osslsigncode extract-signature -in "$file" -out "$work/signature.der" >/dev/null 2>&1 || exit 0

# Every signature's digest against the one computed from the file. The
# certificate chain's own check fails for a certificate no system trusts,
# which says nothing about whether the signature fits.
osslsigncode verify -in "$file" >"$work/verify.txt" 2>&1 || true
current=$(sed -n 's/^Current message digest *: *\([0-9A-Fa-f]*\).*/\1/p' "$work/verify.txt")
calculated=$(sed -n 's/^Calculated message digest *: *\([0-9A-Fa-f]*\).*/\1/p' "$work/verify.txt")
if [[ -z $current || $current != "$calculated" ]] || grep -q MISMATCH "$work/verify.txt"; then
  echo "signer: $(quote "$file") carries a signature that was not made for its bytes" >&2
  exit 3
fi

# openssl prints a long serial in hexadecimal (0x…), a short one in
# decimal; both sides are compared as one hexadecimal number.
serial=$(openssl pkcs7 -inform DER -in "$work/signature.der" -print 2>/dev/null |
  sed -n '/signer_info:/,$ s/^ *serial: *\(0x[0-9A-Fa-f]*\|[0-9]*\).*/\1/p' | head -1)
[[ -n $serial ]] || fail "$(quote "$file") is signed, but its signature names no signer"
serial=$(hex_number "$serial")
openssl pkcs7 -inform DER -in "$work/signature.der" -print_certs 2>/dev/null |
  awk -v dir="$work" '/BEGIN CERTIFICATE/ { n++ } n { print > (dir "/cert" n ".pem") }'
for cert in "$work"/cert*.pem; do
  [[ -f $cert ]] || continue
  if [[ $(hex_number "0x$(openssl x509 -in "$cert" -noout -serial | sed 's/^serial=//')") == "$serial" ]]; then
    subject=$(openssl x509 -in "$cert" -noout -subject -nameopt utf8,sep_multiline,sname |
      sed -n 's/^ *CN=//p' | head -1)
    [[ -n $subject ]] ||
      subject=$(openssl x509 -in "$cert" -noout -subject -nameopt utf8,sname | sed 's/^subject=//')
    printf '%s' "$subject" | tr -d '\000-\037\177'
    exit 0
  fi
done
fail "$(quote "$file") is signed, but its signer's certificate is not in the signature"
