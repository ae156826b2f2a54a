#!/usr/bin/env bash
# Builds the program's web page from release folders:
#
#   site.sh OUT DIST...
#
# The release tool makes it (scripts/release_tool/site.py, the templates in
# site/); see docs/web-page.md.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/release_tool" site "$@"
