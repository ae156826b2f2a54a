#!/usr/bin/env bash
# The web host setting, KX_HOME_PAGE_HOST, where it enters: each value of
# the table is given to the check that scripts/release.sh runs and to a
# configure of the project in a scratch build folder. A refused value fails
# both with the same reason; an accepted one is taken in the form the
# program will hold, and for some the console host is built and the address
# read back from the update question it shows.
#
#   home_page_host_test.sh SOURCE WORK [GENERATOR]
set -uo pipefail
source_dir=${1:?usage: home_page_host_test.sh SOURCE WORK [GENERATOR]}
work=${2:?usage: home_page_host_test.sh SOURCE WORK [GENERATOR]}
generator=${3:-Ninja}
checker="$source_dir/cmake/home_page_host.cmake"
scratch="$work/scratch"

# shellcheck source=../checks.sh
source "$source_dir/tests/checks.sh"

# The rule every refusal states, then the value and the reason.
rule="KX_HOME_PAGE_HOST must be the host of the program's web page and nothing else"

# CMake wraps its messages: compared with the blanks and line breaks
# squeezed to one blank.
squeeze() { tr -s ' \n' '  '; }

label50=$(printf 'a%.0s' {1..50})
# VALUE, then "refused: REASON" (a piece of the reason given) or "host: HOST"
# (the host as the program holds it) or "built: HOST" (the same, read back
# from the built console host).
cases=(
  # As a user would write a host, or its address.
  'WWW.Example.CZ.' 'built: www.example.cz'
  '127.0.0.1:8123' 'built: 127.0.0.1:8123'
  'www.example.cz' 'host: www.example.cz'
  'korvana.test:65535' 'host: korvana.test:65535'
  'localhost' 'host: localhost'
  'xn--pklad-zsa96e.cz' 'host: xn--pklad-zsa96e.cz'
  'a-b.c-d.cz' 'host: a-b.c-d.cz'
  "$(printf 'a%.0s' {1..63}).cz" "host: $(printf 'a%.0s' {1..63}).cz"
  # Each of these was once built into the program as a broken address.
  'http://www.example.cz' "refused: a host holds no '/': give it without \"http://\""
  'example.cz?q=1' "refused: a host holds no '?'"
  'example.cz/path' "refused: a host holds no '/'"
  'user@evil.com' "refused: a host holds no '@'"
  'příklad.cz' 'refused: it holds characters outside ASCII. A name in other letters is given in its ASCII (xn--) form'
  # Shell and C syntax.
  '$(touch PWNED)' "refused: a host holds no '\$'"
  'www example.cz' 'refused: a host holds no blank'
  'example.cz#top' "refused: a host holds no '#'"
  'example."cz' "refused: a host holds no '\"'"
  "example.'cz" "refused: a host holds no '''"
  'example\cz' "refused: a host holds no '\\'"
  $'example.cz\nX' 'refused: a host holds no control character (byte 0x0a)'
  'a;b.cz' "refused: a host holds no ';'"
  '' 'refused: it is not set'
  # Names and numbers out of shape.
  '-www.example.cz' "refused: a label neither begins nor ends with a hyphen: '-www'"
  'www-.example.cz' "refused: a label neither begins nor ends with a hyphen: 'www-'"
  'www..example.cz' 'refused: a label between two dots is empty'
  'example.cz..' 'refused: a label between two dots is empty'
  '.' 'refused: it names no host'
  ':8080' 'refused: it names no host'
  "$(printf 'a%.0s' {1..64}).cz" 'refused: a label between dots is at most 63 characters long'
  "$label50.$label50.$label50.$label50.$label50.cz" 'refused: a host name is at most 253 characters long, this one 257'
  'www_1.example.cz' "refused: a host holds no '_'"
  '256.1.1.1' "refused: the numbers of an IPv4 address are 0 to 255, without leading zeros, not '256'"
  '010.1.1.1' "refused: the numbers of an IPv4 address are 0 to 255, without leading zeros, not '010'"
  '1.2.3' 'refused: a name that ends in a number is taken for an IPv4 address'
  'example.123' 'refused: a name that ends in a number is taken for an IPv4 address'
  'example.cz:0' "refused: the port after ':' must be a number from 1 to 65535, not '0'"
  'example.cz:65536' "refused: the port after ':' must be a number from 1 to 65535, not '65536'"
  'example.cz:' "refused: the port after ':' must be a number from 1 to 65535, not ''"
  'example.cz:08' "refused: the port after ':' must be a number from 1 to 65535, not '08'"
  '[::1]:80' "refused: a host holds no '['"
)

# The development placeholder is the default of a development build; only
# a release refuses it, in any case and with or without the trailing dot.
placeholders=(korvana.example KORVANA.EXAMPLE korvana.example. Korvana.Example.:8080)
placeholder_reason="must name the program's real web host, not the development placeholder korvana.example"

# shown VALUE: the value as the messages show it (bytes outside printable
# ASCII as "?").
shown() { LC_ALL=C sed 's/[^ -~]/?/g' <<<"$1" | paste -sd '?'; }

check_refused() {
  local value=$1 reason=$2 output
  local expected
  expected="'$(shown "$value")' is refused: $reason"
  if output=$(cmake "-DKX_HOME_PAGE_HOST=$value" -DKX_RELEASE=ON -P "$checker" 2>&1); then
    fail "[$value] passes the release check: $output"
  elif ! squeeze <<<"$output" | grep -qF "$rule" ||
    ! squeeze <<<"$output" | grep -qF "$expected"; then
    fail "[$value] refused by the release check, but not saying"$'\n'"  $expected"$'\n'"$output"
  else
    ok "[$value] refused by the release check: $reason"
  fi
  if output=$(cmake -S "$source_dir" -B "$scratch" -G "$generator" "-DKX_HOME_PAGE_HOST=$value" 2>&1); then
    fail "[$value] configures"
  elif ! squeeze <<<"$output" | grep -qF "$rule" ||
    ! squeeze <<<"$output" | grep -qF "$expected"; then
    fail "[$value] refused at configure time, but not saying"$'\n'"  $expected"$'\n'"$output"
  else
    ok "[$value] refused at configure time"
  fi
}

# The address the built console host names in its update question.
address_shown() {
  (cd "$work" && "$scratch/kx5" 1.1.2006 </dev/null) |
    sed -n 's/.* na stránku \(.*\) po aktuálnější verzi.*/\1/p'
}

check_accepted() {
  local value=$1 host=$2 build=$3 output
  if ! output=$(cmake "-DKX_HOME_PAGE_HOST=$value" -DKX_RELEASE=ON -P "$checker" 2>&1); then
    fail "[$value] refused by the release check: $output"
  elif [[ $output != "$host" ]]; then
    fail "[$value] taken by the release check as [$output], not [$host]"
  else
    ok "[$value] taken by the release check as $host"
  fi
  if ! output=$(cmake -S "$source_dir" -B "$scratch" -G "$generator" "-DKX_HOME_PAGE_HOST=$value" 2>&1); then
    fail "[$value] refused at configure time: $output"
    return
  fi
  ok "[$value] configures"
  [[ $build == built ]] || return
  if ! output=$(cmake --build "$scratch" -j "${KX_JOBS:-$(nproc)}" --target console_edition 2>&1); then
    fail "[$value] the console host does not build: $output"
    return
  fi
  local shown_address
  shown_address=$(address_shown)
  if [[ $shown_address == "http://$host/tavra.htm" ]]; then
    ok "[$value] the built program names http://$host/tavra.htm"
  else
    fail "[$value] the built program names [$shown_address], not [http://$host/tavra.htm]"
  fi
}

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  value=${cases[i]} expected=${cases[i + 1]}
  case $expected in
  refused:*) check_refused "$value" "${expected#refused: }" ;;
  host:*) check_accepted "$value" "${expected#host: }" configured ;;
  built:*) check_accepted "$value" "${expected#built: }" built ;;
  esac
done

for value in "${placeholders[@]}"; do
  if output=$(cmake "-DKX_HOME_PAGE_HOST=$value" -DKX_RELEASE=ON -P "$checker" 2>&1); then
    fail "[$value] passes the release check"
  elif ! squeeze <<<"$output" | grep -qF "$placeholder_reason ('$value')"; then
    fail "[$value] refused by the release check, but not as the placeholder: $output"
  else
    ok "[$value] refused by the release check as the placeholder"
  fi
  if ! output=$(cmake "-DKX_HOME_PAGE_HOST=$value" -P "$checker" 2>&1) ||
    [[ $output != korvana.example* ]]; then
    fail "[$value] is not a development build's host: $output"
  fi
done
[[ ! -e $work/PWNED && ! -e $scratch/PWNED && ! -e $source_dir/PWNED ]] || fail "a value was run as a command"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all as expected"
