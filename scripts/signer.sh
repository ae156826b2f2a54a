#!/usr/bin/env bash
# Prints the name of whoever signed a Windows executable, when its
# Authenticode signature verifies against the publisher's certificate (the
# project's keys/publisher-certificate.pem, or KX_PUBLISHER_CERTIFICATE):
# the common name (else the whole subject) of the certificate that the
# signature names as its signer by issuer and serial. Prints nothing for a
# file that is not signed.
#
#   signer.sh FILE
#
# Exits 3, with the reason, when the file carries a signature that does not
# verify against the publisher's certificate (garbled, made for other
# bytes, or by someone else): such a file has no signer to name. The work
# is the release tool's (scripts/release_tool/authenticode.py).
PYTHONPATH=$(dirname "$0") exec /usr/bin/python3 -m release_tool.authenticode signer "$@"
