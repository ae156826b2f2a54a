#!/usr/bin/env bash
# Attaches a published Authenticode signature (as osslsigncode
# extract-signature writes it) to a rebuilt file, in its place:
#
#   attach_signature.sh SIGNATURE FILE
#
# A signature made for other bytes than FILE's is still attached, with a
# warning: a rebuild then has the bytes of the published file, signature
# and all, and scripts/verify_release.sh, which checks that each signature
# fits its file, names it. Fails, leaving FILE as it was, when the
# signature cannot be attached at all.
set -euo pipefail
# shellcheck source=quote.sh
source "$(dirname "$0")/quote.sh"

fail() {
  echo "attach_signature: $*" >&2
  exit 1
}
(($# == 2)) || fail "usage: attach_signature.sh SIGNATURE FILE"
signature=$1 file=$2
[[ -f $signature ]] || fail "no signature at $(quote "$signature"); $(quote "${file##*/}") stays unsigned"
[[ -f $file ]] || fail "no file at $(quote "$file")"

rm -f -- "$file.signed"
# osslsigncode also checks the signer's certificate chain here and fails,
# saying "Signature mismatch", on one it does not trust (a test
# certificate, say); whether the signature fits the file is what matters to
# a rebuild, and the digest it calculates is marked MISMATCH when not.
log=$(osslsigncode attach-signature -sigin "$signature" -in "$file" -out "$file.signed" 2>&1) ||
  true
if [[ ! -s $file.signed ]]; then
  rm -f -- "$file.signed"
  fail "the signature $(quote "$signature") could not be attached to $(quote "${file##*/}"):" \
    "$(quote "$log")"
fi
if grep -q "MISMATCH" <<<"$log"; then
  echo "attach_signature: the signature $(quote "$signature") was made for other bytes than" \
    "$(quote "${file##*/}")" >&2
fi
mv -- "$file.signed" "$file"
