# shellcheck shell=bash
# The rules of the release's free-form settings for the scripts that check
# them in Bash (debian_package.sh): each asks the release tool's rule
# (scripts/release_tool/rules.py) and returns 0 for a sound value.
release_tool=$(dirname "${BASH_SOURCE[0]}")/release_tool

sound_source_url() { /usr/bin/python3 "$release_tool" rule source_url "$1"; }
sound_note() { /usr/bin/python3 "$release_tool" rule note "$1"; }
# The Debian package's maintainer (KX_MAINTAINER): one line "Name <user@host>".
sound_maintainer() { /usr/bin/python3 "$release_tool" rule maintainer "$1"; }
