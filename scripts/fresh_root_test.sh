#!/usr/bin/env bash
# Runs the README's two commands, exactly as written, on a brand-new Debian 12
# root, as root:
#
#   scripts/fresh_root_test.sh [--keep] [--logs DIR] [--tier TIER]
#
# The root is made with mmdebstrap (minbase, plus git, python3 and
# ca-certificates, which every machine image has) and gets nothing of this
# machine but its package clients' settings: apt's sources, settings, pins and
# keyrings, the CA bundles that the *_CA_* and SSL_CERT_* settings name, npm's
# and pip's configuration files, and the settings that point at them. The
# checkout's HEAD is cloned into /root/korvana there, and
#
#   scripts/run.sh 7.3.2005
#   scripts/test.sh
#
# run in it one after another, in a mount and PID namespace of their own with
# their own /proc, /sys, /dev, /run and a tmpfs /tmp: whatever a command leaves
# running ends with it. KX_* settings (KX_JOBS, KX_FUZZ_SECONDS, KX_DISPLAY, …)
# and CI pass through. Each command's status and time are reported, with the
# tail of a failing one's log; the logs stay in DIR (default
# build/fresh_root/ in the checkout). The root is made under
# KX_FRESH_ROOT_PARENT, else TMPDIR, else /tmp (it takes some 4 GB) and
# removed at the end; --keep leaves it for a look inside.
#
# --tier TIER runs scripts/test_tier.sh TIER there instead of the two
# commands: it shows that the tier's own install scripts bring what it needs.
#
# Uncommitted changes are not in the clone: the run warns of them.
# The script is one block, read whole before it runs: an edit or a checkout
# of another commit meanwhile does not change a run under way.
{
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
keep=false
tier=
logs=$checkout/build/fresh_root

usage() {
  sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while (($#)); do
  case $1 in
    --keep) keep=true ;;
    --tier)
      (($# > 1)) || usage
      tier=$2
      shift
      ;;
    --logs)
      (($# > 1)) || usage
      logs=$2
      shift
      ;;
    *) usage ;;
  esac
  shift
done

say() { printf 'fresh root: %s\n' "$*"; }
die() {
  printf 'fresh root: %s\n' "$*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || die "run this as root: mmdebstrap, chroot and unshare need it"
[[ -e /etc/os-release ]] && [[ $(. /etc/os-release && echo "${ID:-}") == debian ]] ||
  die "this machine is not Debian: the root is made with Debian's mmdebstrap and apt"
command -v git >/dev/null || die "git is missing"
command -v unshare >/dev/null || die "unshare (util-linux) is missing"

# shellcheck source=packages.sh
source "$checkout/scripts/packages.sh"
install_missing mmdebstrap

commit=$(git -C "$checkout" rev-parse --verify HEAD 2>/dev/null) ||
  die "$checkout is not a git checkout with a commit"
if [[ -n $(git -C "$checkout" status --porcelain --untracked-files=no) ]]; then
  say "warning: uncommitted changes in $checkout are not tested; the run takes HEAD, $commit"
fi

mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
parent=${KX_FRESH_ROOT_PARENT:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$parent/korvana-fresh-root.XXXXXX")
target=$work/root

mounted_below() { grep -F " $1" /proc/self/mountinfo | awk -v r="$1" '$5 == r || index($5, r "/") == 1'; }
running=
cleanup() {
  local status=$?
  # A command cut short ends with its namespace, and its mounts with it:
  # unshare itself waits out a signal, so the namespace's first process is
  # ended, and the kernel ends all the others.
  if [[ -n $running ]]; then
    local first
    for first in $(cat /proc/"$running"/task/*/children 2>/dev/null); do
      kill -KILL "$first" 2>/dev/null || true
    done
    wait "$running" 2>/dev/null || true
  fi
  if $keep; then
    say "the root is kept: $target (remove it with: rm -rf --one-file-system $work)"
  elif [[ -n $(mounted_below "$work") ]]; then
    say "something is still mounted under $work; the root is left there" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$SECONDS
elapsed() { echo $((SECONDS - $1)); }

# apt's sources as this machine has them, each file a mirror of mmdebstrap's
# (a deb822 one is pasted as it is); its other settings, pins and keyrings go
# in before the first download.
mirrors=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  if [[ -f $file ]] && grep -qvE '^[[:space:]]*(#|$)' "$file"; then mirrors+=("$file"); fi
done
((${#mirrors[@]})) || die "this machine has no apt sources to give the root"
aptopts=()
for file in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  if [[ -f $file ]]; then aptopts+=("--aptopt=$file"); fi
done
# Keyrings that the sources name outside /etc/apt (signed-by), other than
# Debian's own, which the root brings with apt.
mapfile -t keyrings < <(cat "${mirrors[@]}" | grep -oiE '(signed-by[:=][[:space:]]*)[^] ]+' |
  sed -E 's/^[Ss]igned-[Bb]y[:=][[:space:]]*//' | grep '^/' | grep -v '^/etc/apt/' |
  grep -v '/debian-archive-keyring\.gpg$' | sort -u || true)
setup='set -e; for part in apt.conf.d preferences preferences.d trusted.gpg trusted.gpg.d keyrings auth.conf auth.conf.d; do
  [ ! -e "/etc/apt/$part" ] || cp -a "/etc/apt/$part" "$1/etc/apt/"; done'
for keyring in "${keyrings[@]}"; do
  [[ -f $keyring ]] || continue
  setup+="; mkdir -p \"\$1$(dirname "$keyring")\"; cp -a '$keyring' \"\$1$keyring\""
done

say "making a Debian 12 root in $target"
phase=$SECONDS
if ! mmdebstrap --variant=minbase --include=git,python3,ca-certificates \
  "${aptopts[@]}" --setup-hook="$setup" bookworm "$target" "${mirrors[@]}" \
  >"$logs/mmdebstrap.log" 2>&1; then
  tail -n 30 "$logs/mmdebstrap.log" >&2
  die "mmdebstrap failed (log: $logs/mmdebstrap.log)"
fi
say "root made in $(elapsed "$phase") s"

# What a Debian installer writes and a machine always has.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$target/etc/hosts"
echo korvana-fresh-root >"$target/etc/hostname"

# The package clients' settings: the CA bundles named by the environment,
# npm's and pip's files, and the settings that point at them.
passed=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
carried=()
while IFS='=' read -r name value; do
  case $name in
    *_CA_* | *_CA | SSL_CERT_* | PIP_* | NPM_CONFIG_* | npm_config_* | \
      COREPACK_NPM_REGISTRY | http_proxy | https_proxy | no_proxy | HTTP_PROXY | HTTPS_PROXY | NO_PROXY)
      passed+=("$name=$value")
      if [[ $value == /* && -f $value ]]; then carried+=("$value"); fi
      ;;
    KX_* | CI) passed+=("$name=$value") ;;
  esac
done < <(env)
for file in /etc/npmrc /usr/etc/npmrc /root/.npmrc /etc/pip.conf /etc/xdg/pip/pip.conf \
  /root/.config/pip/pip.conf /root/.pip/pip.conf; do
  if [[ -f $file ]]; then carried+=("$file"); fi
done
for file in "${carried[@]}"; do
  mkdir -p "$target$(dirname "$file")"
  cp -L --preserve=mode "$file" "$target$file"
done

say "cloning $commit into /root/korvana"
git -C "$checkout" bundle create "$work/commit.bundle" HEAD >/dev/null 2>&1 ||
  die "git bundle of HEAD failed"
git -c advice.detachedHead=false clone --quiet "$work/commit.bundle" "$target/root/korvana"
git -C "$target/root/korvana" checkout --quiet --detach "$commit"
git -C "$target/root/korvana" remote remove origin
rm "$work/commit.bundle"

# One command of the README in the root: a PID namespace whose first process
# is this shell, so that whatever the command leaves running ends with it, and
# a mount namespace with the root's own /proc, /sys, /dev, /run and /tmp.
inside() {
  local log=$1 command=$2
  # shellcheck disable=SC2016
  exec unshare --mount --fork --pid --kill-child --propagation private -- env -i "${passed[@]}" \
    TARGET="$target" COMMAND="$command" bash -c '
    set -e
    r=$TARGET
    mount -t proc proc "$r/proc"
    mount -t sysfs sysfs "$r/sys"
    mount -t tmpfs -o mode=755,nosuid dev "$r/dev"
    for node in null zero full random urandom tty; do
      touch "$r/dev/$node"
      mount --bind "/dev/$node" "$r/dev/$node"
    done
    mkdir "$r/dev/pts" "$r/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$r/dev/pts"
    ln -s pts/ptmx "$r/dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$r/dev/shm"
    ln -s /proc/self/fd "$r/dev/fd"
    ln -s /proc/self/fd/0 "$r/dev/stdin"
    ln -s /proc/self/fd/1 "$r/dev/stdout"
    ln -s /proc/self/fd/2 "$r/dev/stderr"
    mount -t tmpfs -o mode=755,nosuid,nodev run "$r/run"
    mkdir -m 1777 "$r/run/lock"
    mount -t tmpfs -o mode=1777,nosuid tmp "$r/tmp"
    exec env -u TARGET -u COMMAND chroot "$r" bash -c "cd /root/korvana && $COMMAND"
  ' </dev/null >"$log" 2>&1
}

status=0
summary=()
run() {
  local name=$1 command=$2 log=$logs/$1.log phase=$SECONDS outcome
  say "running '$command' (log: $log)"
  # The steps of scripts/test.sh as they come, with the time since the start.
  inside "$log" "$command" &
  local pid=$!
  running=$pid
  tail -n +1 -F --pid="$pid" "$log" 2>/dev/null | grep --line-buffered '^=== ' |
    while IFS= read -r line; do printf '  [%5d s] %s\n' "$((SECONDS - phase))" "$line"; done &
  local reader=$!
  if wait "$pid"; then
    outcome="passed in $(elapsed "$phase") s"
  else
    outcome="FAILED (status $?) after $(elapsed "$phase") s"
    status=1
  fi
  running=
  wait "$reader" || true
  summary+=("$(printf '%-28s %s' "$command" "$outcome")")
  say "'$command' $outcome"
  if [[ $outcome == FAILED* ]]; then
    echo "--- the last 40 lines of $log ---"
    tail -n 40 "$log"
    echo "---"
  fi
}

if [[ -n $tier ]]; then
  [[ $tier =~ ^[a-z-]+$ ]] || usage
  run "$tier" "scripts/test_tier.sh $tier"
else
  run run 'scripts/run.sh 7.3.2005'
  # The second command runs even when the first failed: both say something.
  run test 'scripts/test.sh'
fi

# apt's own record of each install in the root: how much of the time went
# into installing packages.
history=$target/var/log/apt/history.log
if [[ -f $history ]]; then
  installing=0 runs=0
  while read -r start end; do
    installing=$((installing + $(date -d "$end" +%s) - $(date -d "$start" +%s)))
    runs=$((runs + 1))
  done < <(awk '/^Start-Date:/ { s = $2 " " $3 } /^End-Date:/ { print s, $2 " " $3 }' "$history" |
    awk '{ print $1 "T" $2, $3 "T" $4 }')
  say "apt installed packages for $installing s in $runs runs (downloads and npm not counted)"
fi

echo
say "commit $commit, $(elapsed "$started") s in all (root made in $logs/mmdebstrap.log)"
printf '  %s\n' "${summary[@]}"
failed=0
for line in "${summary[@]}"; do
  if [[ $line == *FAILED* ]]; then failed=$((failed + 1)); fi
done
echo "commands: $((${#summary[@]} - failed)) passed, $failed failed"
exit "$status"
}
