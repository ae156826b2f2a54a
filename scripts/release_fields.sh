# shellcheck shell=bash
# The rules of release.txt's free-form fields for the scripts that still
# read it in Bash (verify_release.sh): each asks the release tool's rule
# (scripts/release_tool/rules.py) and returns 0 for a sound value.
release_tool=$(dirname "${BASH_SOURCE[0]}")/release_tool

sound_source_url() { /usr/bin/python3 "$release_tool" rule source_url "$1"; }
sound_note() { /usr/bin/python3 "$release_tool" rule note "$1"; }

# The notes of a release.txt FILE as one value: the SHA-256 of its notes=
# lines' texts, each ended by a newline; nothing when it has none. BUILDINFO
# records it (release_notes_sha256), and verify_release.sh checks a
# release's notes against it.
release_notes_sha256() {
  if grep -q '^notes=' -- "$1"; then sed -n 's/^notes=//p' -- "$1" | sha256sum | cut -d' ' -f1; fi
}
