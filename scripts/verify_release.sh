#!/usr/bin/env bash
# Checks that a published release is what its source makes: rebuilds it in
# a clean clone from the commit and the settings its BUILDINFO names, with
# the published signatures attached in place of signing (to the program
# before the installer packs it, then to the installer), checks that each
# signature fits the bytes it signs, and compares every file with the
# release, byte for byte. Prints "reproduced", or what does not fit.
#
#   scripts/verify_release.sh [--any-commit] DIST [REPOSITORY]
#
# DIST is the folder of the downloaded release: BUILDINFO and the installer
# at least, with the .sig files of a signed release; each file in it is
# compared, and those of the release that are not there are named (an
# empty .sig counts as not there). The notes of the web page are taken from
# its release.txt and checked against BUILDINFO's record of them; without
# release.txt, the files that hold them are named as not compared. REPOSITORY is a git repository holding
# the release's commit: by default the one this script is in. The commit
# must be on one of its branches (remote-tracking ones too) or tags: the
# commit's own scripts are run, and a commit that only lies about in the
# repository, such as a fetched pull request, is nobody's release;
# --any-commit rebuilds any commit it holds. Nothing is fetched from the
# network; the tools are those the project's install scripts install. For
# an edition whose texts are not in the source, give their file as
# KX_WATCHWORDS_FILE. KX_WATCHWORDS_TOOL may name a natively built
# watchwords_tool to use instead of building one.
#
# Exit status: 0 reproduced, 1 a file differs or a signature does not fit,
# 2 the rebuild could not be made (a bad BUILDINFO, a commit not on a
# branch or tag of the repository, a failed build).
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=quote.sh
source "$root/scripts/quote.sh"
# shellcheck source=release_fields.sh
source "$root/scripts/release_fields.sh"

# Whatever a message holds from outside (BUILDINFO, the names in DIST, the
# paths given) is quoted by quote or shown, which keep the terminal safe.
fail() {
  echo "verify_release: $*" >&2
  exit 2
}
usage="usage: verify_release.sh [--any-commit] DIST [REPOSITORY]"
any_commit=no
while (($#)) && [[ $1 == -* ]]; do
  case $1 in
  --any-commit) any_commit=yes ;;
  --) shift && break ;;
  *) fail "$(quote "$1") is no option; $usage" ;;
  esac
  shift
done
(($# == 1 || $# == 2)) || fail "$usage"
dist=$(cd -- "$1" 2>/dev/null && pwd) || fail "no release folder at $(quote "$1")"
repository=${2:-$root}
# A repository on this machine by its full path, which no command reads as
# an option.
if [[ -d $repository ]]; then repository=$(cd -- "$repository" && pwd); fi
[[ $repository != -* ]] || fail "no repository at $(quote "$repository")"
[[ -f $dist/BUILDINFO ]] || fail "$(quote "$dist") has no BUILDINFO"

# BUILDINFO comes with the download: it is read as data, each value checked
# against what it may hold before anything uses it. A release's is a few
# hundred bytes.
size=$(stat -c %s -- "$dist/BUILDINFO")
((size <= 65536)) || fail "BUILDINFO is $size bytes long: not a release's"
declare -A info=()
line_number=0
while IFS= read -r line || [[ -n $line ]]; do
  line_number=$((line_number + 1))
  [[ -z $line || $line == "#"* ]] && continue
  [[ $line =~ ^([a-z][a-z0-9_]*)=(.*)$ ]] ||
    fail "BUILDINFO line $line_number is not a name=value line: $(quote "$line")"
  [[ -z ${info[${BASH_REMATCH[1]}]+set} ]] || fail "BUILDINFO names $(quote "${BASH_REMATCH[1]}") twice"
  info[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
done <"$dist/BUILDINFO"
value() {  # value NAME PATTERN
  local name=$1 pattern=$2
  [[ -n ${info[$name]+set} ]] || fail "BUILDINFO has no $name"
  [[ ${info[$name]} =~ ^($pattern)$ ]] ||
    fail "BUILDINFO: $name is not valid: $(quote "${info[$name]}")"
  printf '%s\n' "${info[$name]}"
}
number='[0-9]+'
version='[0-9]+(\.[0-9]+){0,3}'
[[ ${info[commit]:-} != none ]] || fail "the release was not built from a git clone: no commit to rebuild"
commit=$(value commit '[0-9a-f]{40}')
epoch=$(value source_date_epoch "$number")
year=$(value year '[0-9]{4,5}')
file_version=$(value file_version "$version")
product_version=$(value product_version "$version")
host=$(value home_page_host '[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?')
texts_sha=$(value watchwords_sha256 '[0-9a-f]{64}')
signed=$(value signed 'yes|no')
tree=$(value source_tree 'committed|modified|not-a-clone')
[[ $tree == committed ]] ||
  fail "the release was built from changes not committed to $commit: no clone can rebuild it"
# The web page's settings: the source's address, and the notes by their
# SHA-256 (the notes themselves are in the release's release.txt). A
# BUILDINFO that names neither was made without them.
source_url=${info[source_url]:-}
[[ -z $source_url ]] || sound_source_url "$source_url" ||
  fail "BUILDINFO: source_url is not valid: $(quote "$source_url")"
# The Debian package's maintainer, a setting of the release.
maintainer=${info[debian_maintainer]:-}
[[ -z $maintainer ]] || sound_maintainer "$maintainer" ||
  fail "BUILDINFO: debian_maintainer is not valid: $(quote "$maintainer")"
notes_sha=
if [[ -n ${info[release_notes_sha256]+set} ]]; then
  notes_sha=$(value release_notes_sha256 '([0-9a-f]{64})?')
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/verify_release.XXXXXX")
trap 'rm -rf "$work"' EXIT
source=$work/source

# The repository whole, every ref of it, so that what holds the commit can
# be told; then a clean clone of it for the rebuild.
mirror=$work/repository.git
git clone -q --mirror -- "$repository" "$mirror" 2>"$work/git.log" ||
  fail "cannot clone $(quote "$repository"): $(quote "$(cat "$work/git.log")")"
git -C "$mirror" cat-file -e "$commit^{commit}" 2>/dev/null ||
  fail "commit $commit is not in $(quote "$repository") (fetch it first)"
holders=()
for refs in refs/tags refs/heads refs/remotes; do
  while IFS= read -r ref; do holders+=("$ref"); done < <(git -C "$mirror" for-each-ref \
    --contains "$commit" --format='%(refname)' "$refs")
done
if ((${#holders[@]})); then
  listed=$(printf '%s, ' "${holders[@]:0:10}")
  listed=${listed%, }
  if ((${#holders[@]} > 10)); then listed+=" and $((${#holders[@]} - 10)) more"; fi
  echo "commit $commit is on $(shown "$listed")"
elif [[ $any_commit == yes ]]; then
  echo "commit $commit is on no branch or tag of $(quote "$repository"); rebuilt all the same" \
    "(--any-commit)"
else
  fail "commit $commit is on no branch or tag of $(quote "$repository"): a release is made" \
    "of the project's history, and the rebuild runs the commit's own scripts; give" \
    "--any-commit to rebuild it all the same"
fi

program=$(value program 'KX[0-9]{0,5}\.EXE')
installer=Korvana-$year-instalace.exe
[[ -f $dist/$installer ]] || fail "$(quote "$dist") has no $installer: there is nothing to check"

# The notes come back from the release's release.txt, and must be those
# BUILDINFO records: a release.txt whose notes are not is no file of this
# release, which is told before anything is rebuilt. Without release.txt in
# DIST (or with one that is no plain file of a release's size, which is
# compared and differs) the notes of a release made with some are unknown:
# the rebuild is made without them, and the files that hold them are not
# compared (BUILDINFO is, but for its record of them).
notes_file='' notes_unknown=no
release_txt=$dist/release.txt
if [[ -f $release_txt && ! -L $release_txt ]] && (($(stat -c %s -- "$release_txt") <= 1048576)); then
  notes_differ() {
    echo "not reproduced; the release against what its BUILDINFO records:"
    echo "differs: release.txt (its notes are not those BUILDINFO records$*)"
    exit 1
  }
  [[ $(release_notes_sha256 "$release_txt") == "$notes_sha" ]] || notes_differ
  if [[ -n $notes_sha ]]; then
    notes_file=$work/notes.txt
    sed -n 's/^notes=//p' -- "$release_txt" >"$notes_file"
    # Read as text, as release_metadata.sh reads them.
    bad_note=$(
      export LC_ALL=C.UTF-8
      while IFS= read -r line; do sound_note "$line" || { printf '%s' "$line" && break; }; done <"$notes_file"
    )
    [[ -z $bad_note ]] || notes_differ ": a line no release holds, $(quote "$bad_note")"
  fi
elif [[ -n $notes_sha ]]; then
  notes_unknown=yes
  echo "the release was made with notes, which only its release.txt holds, and $(quote "$dist")" \
    "holds no release.txt (a plain file) to take them from: the files that hold them are not" \
    "compared, and BUILDINFO is compared but for its record of them"
fi

echo "rebuilding commit $commit (Korvana $year for $(shown "$host")) in a clean clone"
git clone -q --no-checkout -- "$mirror" "$source" 2>"$work/git.log" ||
  fail "cannot clone $(quote "$repository"): $(quote "$(cat "$work/git.log")")"
git -C "$source" -c advice.detachedHead=false checkout -q --detach "$commit"

# The texts: a file of the source, or one the verifier brings.
if [[ -n ${info[watchwords_source]+set} ]]; then
  path=$(value watchwords_source '[A-Za-z0-9_][A-Za-z0-9_./-]*')
  [[ /$path/ != */../* ]] || fail "BUILDINFO: the texts' path leaves the source: $(quote "$path")"
  git -C "$source" ls-files --error-unmatch -- "$path" >/dev/null 2>&1 ||
    fail "the texts $(quote "$path") are not a file of commit $commit"
  texts=$source/$path
else
  name=$(value watchwords_file '[A-Za-z0-9_][A-Za-z0-9_.-]*')
  [[ -n ${KX_WATCHWORDS_FILE:-} && -f ${KX_WATCHWORDS_FILE:-} ]] ||
    fail "the texts of this edition ($(quote "$name")) are not in the source: give their file as" \
      "KX_WATCHWORDS_FILE"
  [[ $(sha256sum <"$KX_WATCHWORDS_FILE" | cut -d' ' -f1) == "$texts_sha" ]] ||
    fail "$(quote "$KX_WATCHWORDS_FILE") is not the file of texts the release was built from"
  mkdir -p "$work/texts"
  texts=$work/texts/$name
  cp -- "$KX_WATCHWORDS_FILE" "$texts"
fi

# Only the published signatures go into the rebuild, nothing else of DIST:
# the .sig files, else the signature a signed file there carries itself. An
# empty .sig (a download that failed, say) is no signature.
attach=()
empty_signatures=()
if [[ $signed == yes ]]; then
  mkdir -p "$work/signatures"
  for file in "$dist"/*.sig; do
    if [[ -f $file && ! -L $file ]]; then
      if [[ -s $file ]]; then
        cp -- "$file" "$work/signatures/"
      else
        empty_signatures+=("${file##*/}")
      fi
    fi
  done
  for file in "$dist"/*.EXE "$dist"/*.exe; do
    signature=$work/signatures/${file##*/}.sig
    if [[ -f $file && ! -L $file && ! -e $signature ]]; then
      osslsigncode extract-signature -in "$file" -out "$signature" >/dev/null 2>&1 ||
        rm -f -- "$signature"
    fi
  done
  for file in "$program" "$installer"; do
    [[ -s $work/signatures/$file.sig ]] ||
      fail "the release is signed, but $(quote "$dist") has neither $file.sig nor a signed $file"
  done
  attach=(KX_ATTACH_SIGNATURES="$work/signatures")
fi

if ! env -u KX_SIGNING_PKCS12 -u KX_SIGNING_CERTIFICATE -u KX_SIGNING_KEY \
  -u KX_SIGNING_PASSWORD_FILE -u KX_SIGNING_TIMESTAMP_URL \
  KX_RELEASE_NOTES="$notes_file" KX_SOURCE_URL="$source_url" SOURCE_DATE_EPOCH="$epoch" KX_HOME_PAGE_HOST="$host" KX_CONTENT_YEAR="$year" \
  KX_WATCHWORDS_FILE="$texts" KX_FILE_VERSION="$file_version" \
  KX_PRODUCT_VERSION="$product_version" KX_WATCHWORDS_TOOL="${KX_WATCHWORDS_TOOL:-}" \
  KX_MAINTAINER="$maintainer" \
  KX_DIST_DIR="$work/rebuild" KX_BUILD_DIR="$work/build" "${attach[@]}" \
  "$source/scripts/release.sh" >"$work/release.log" 2>&1; then
  tail -n 40 "$work/release.log" | shown_lines >&2
  fail "the rebuild failed"
fi
grep '^attach_signature:' "$work/release.log" | shown_lines >&2 || true
# Without the notes, the rebuild's BUILDINFO takes the release's record of
# them, which is all it may differ in.
if [[ $notes_unknown == yes ]]; then
  sed -i "s/^release_notes_sha256=\$/release_notes_sha256=$notes_sha/" "$work/rebuild/BUILDINFO"
fi

# Each signature must fit the bytes it signs (signer.sh, which the web page
# takes its signers from, tells). A signature made for other bytes,
# attached to these, is in the rebuild just as in the release, so that the
# comparison alone would not tell. Whom it names is not checked here.
misfits=()
if [[ $signed == yes ]]; then
  for file in "$program" "$installer"; do
    status=0
    signer=$("$root/scripts/signer.sh" "$work/rebuild/$file" 2>"$work/signer.log") || status=$?
    # 1: it fits, but names no signer the signature holds; not asked here.
    case $status in
      0) [[ -n $signer ]] || misfits+=("$file carries no signature") ;;
      1) ;;
      3) misfits+=("the signature of $file does not fit its bytes: it was made for other bytes") ;;
      *) misfits+=("the signature of $file cannot be read: $(quote "$(head -n 1 "$work/signer.log")")") ;;
    esac
  done
fi

# Compared under two plain names, which the list of differences shows. A
# file of the release that was not downloaded is no difference; every file
# that was is compared.
ln -s "$dist" "$work/release"
compared=0
(cd "$work" && "$root/scripts/compare_release.sh" release rebuild >differences) || compared=$?
((compared <= 1)) || fail "the release and the rebuild could not be compared"
# What counts: every difference but a file of the release that was not
# downloaded, and an empty .sig counts as not downloaded.
declare -A empty=()
for name in "${empty_signatures[@]}"; do empty[$name]=1; done
# What holds the notes, besides release.txt.
declare -A holds_notes=()
if [[ $notes_unknown == yes ]]; then holds_notes=([site/tavra.htm]=1 [SHA256SUMS]=1); fi
not_held=()
not_compared=()
: >"$work/failures"
while IFS= read -r line; do
  case $line in
  "only in rebuild: "*) not_compared+=("${line#only in rebuild: }") ;;
  "differs: "*) if [[ -n ${empty[${line#differs: }]+set} ]]; then
    not_compared+=("${line#differs: } (empty)")
  elif [[ -n ${holds_notes[${line#differs: }]+set} ]]; then
    not_held+=("${line#differs: }")
  else
    printf '%s\n' "$line" >>"$work/failures"
  fi ;;
  *) printf '%s\n' "$line" >>"$work/failures" ;;
  esac
done <"$work/differences"
for name in "${not_compared[@]}"; do
  echo "not in $(quote "$dist"), not compared: $(shown "$name")"
done
for name in "${not_held[@]}"; do
  echo "not compared: $(shown "$name") (it holds the notes)"
done
if [[ ! -s $work/failures ]] && ((${#misfits[@]} == 0)); then
  echo "reproduced"
  exit 0
fi
echo "not reproduced; the release against its rebuild from $commit:"
shown_lines <"$work/failures"
if ((${#misfits[@]})); then printf '%s\n' "${misfits[@]}"; fi
if grep -qx "differs: BUILDINFO" "$work/failures"; then
  echo "BUILDINFO, the release's (-) against the rebuild's (+); other tools make other bytes:"
  diff "$dist/BUILDINFO" "$work/rebuild/BUILDINFO" | grep '^[<>]' | sed 's/^</-/; s/^>/+/' |
    shown_lines || true
fi
exit 1
