# shellcheck shell=bash
# Sourced by the release scripts: how a message shows a value that came
# from outside (a setting, a downloaded file, a name in a folder), so that
# a terminal shows it and never acts on it, and a huge one stays short.
#
#   shown TEXT    TEXT cut to 200 characters (then "…"), each control
#                 byte as ^X (^A … ^_, DEL as ^?), any other character
#                 that is not printable (or no UTF-8) as its bytes, \xHH,
#                 and so is a direction control (U+061C, U+200E, U+200F,
#                 U+202A … U+202E, U+2066 … U+2069), which would turn the
#                 text around it on the screen
#   quote TEXT    the same in single quotes
#   shown_lines   standard input, each line as shown gives it

# The direction controls, which the locale counts as printable, in UTF-8
# bytes (a $'\u…' would stay as written where the file is read in the C
# locale).
kx_direction_controls=$'\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac'
kx_direction_controls+=$'\xe2\x80\xad\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9'

shown() {
  local LC_ALL=C.UTF-8
  local text=$1 out='' more='' char code i
  if ((${#text} > 200)); then
    text=${text:0:200}
    more=…
  fi
  if [[ $text != *[^[:print:]]* && $text != *["$kx_direction_controls"]* ]]; then
    printf '%s%s\n' "$text" "$more"
    return
  fi
  for ((i = 0; i < ${#text}; i++)); do
    char=${text:i:1}
    printf -v code '%d' "'$char" 2>/dev/null || code=-1
    if [[ $char == [[:print:]] && $char != ["$kx_direction_controls"] ]]; then
      :
    elif ((code >= 0 && code < 32)); then
      printf -v char "\\$(printf '%03o' $((code + 64)))"
      char=^$char
    elif ((code == 127)); then
      char='^?'
    else
      char=$(printf '%s' "$char" | od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/ $//; s/ /\\x/g')
    fi
    out+=$char
  done
  printf '%s%s\n' "$out" "$more"
}

quote() { printf "'%s'\n" "$(shown "$1")"; }

shown_lines() {
  local line
  while IFS= read -r line || [[ -n $line ]]; do shown "$line"; done
}
