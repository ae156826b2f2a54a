# shellcheck shell=bash
# The rules for the free-form fields of release.txt, shared by the script
# that writes the file (release_metadata.sh) and the one that puts it on the
# web page (site.sh). Each returns 0 for a sound value.

# source_url: an http or https address of the project's source, with a host
# name and an optional port and path, none of them holding a character that
# an address must escape; no query or fragment.
sound_source_url() {
  local pattern="^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?(/[A-Za-z0-9._~!\$&'()*+,;=:@%/-]*)?\$"
  ((${#1} <= 500)) && [[ $1 =~ $pattern ]]
}

# notes: one line of what an edition brings, as text: no control
# characters, at most 500 characters.
sound_note() {
  ((${#1} <= 500)) && [[ $1 != *[[:cntrl:]]* ]]
}

# The notes of a release.txt FILE as one value: the SHA-256 of its notes=
# lines' texts, each ended by a newline, as release_metadata.sh wrote them;
# nothing when it has none. BUILDINFO records it (release_notes_sha256), and
# verify_release.sh checks a release's notes against it.
release_notes_sha256() {
  if grep -q '^notes=' -- "$1"; then sed -n 's/^notes=//p' -- "$1" | sha256sum | cut -d' ' -f1; fi
}

# The Debian package's maintainer (KX_MAINTAINER, debian_package.sh): one
# line "Name <user@host>", the name without the characters that would make
# it more than one address (<>,"()), no control characters anywhere.
sound_maintainer() {
  local name='[^<>,"()[:cntrl:][:space:]]([^<>,"()[:cntrl:]]*[^<>,"()[:cntrl:][:space:]])?'
  local address='[^<>@[:cntrl:][:space:]]+@[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?'
  local pattern="^$name <$address>\$" LC_ALL=C
  ((${#1} <= 200)) && [[ $1 =~ $pattern ]]
}
