#!/usr/bin/env bash
# Checks that a published release is what its source makes, and says
# "reproduced" only when every file of it was downloaded, rebuilt and found
# equal:
#
#   scripts/verify_release.sh [--any-commit] [--remote NAME]... DIST [REPOSITORY]
#
# Exit status: 0 reproduced, 1 a file differs or a signature does not
# verify, 2 the rebuild could not be made, 3 nothing differs but not every
# file could be checked. The work is the release tool's
# (scripts/release_tool/verify.py, which says more); see docs/releases.md.
PYTHONPATH=$(dirname "$0") exec /usr/bin/python3 -m release_tool.verify "$@"
