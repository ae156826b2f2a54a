# The rules of an edition's year, names and versions: what the build takes,
# and what a release's records hold (scripts/release_tool/rules.py keeps to
# the same rules; tests/release/tool/test_cmake_rules.py holds the two
# equal). No side effects: a script may include this file.

# Fails the configure step unless YEAR is a year an edition can be made for.
function(kx_check_edition_year year what)
  if(NOT year MATCHES "^[1-9][0-9]*$" OR year LESS 2001 OR year GREATER 65535)
    message(FATAL_ERROR
      "${what} must be a year from 2001 to 65535 without leading zeros (an edition is "
      "named for the year after 2000, and a year is 16 bits), not '${year}'.")
  endif()
endfunction()

# The Windows file name of the edition of YEAR ("KX.EXE" for 2001, else "KX",
# YEAR - 2000 and ".EXE") and the console host's name: the same in lower
# case without the extension. The program names the edition it hands a run
# to in the same way (EditionExeName, and the console host's
# LinuxEditionPath); tests/console/edition_names_test.cc holds the two
# together.
function(kx_edition_names year exe_var linux_var)
  math(EXPR number "${year} - 2000")
  if(year EQUAL 2001)
    set(stem "KX")
  else()
    set(stem "KX${number}")
  endif()
  string(TOLOWER "${stem}" linux)
  set(${exe_var} "${stem}.EXE" PARENT_SCOPE)
  set(${linux_var} "${linux}" PARENT_SCOPE)
endfunction()

# Checks a version text of at most four numbers of 0 to 65535 joined by dots
# and gives its four numbers, missing ones 0, joined by commas, as the
# resource compiler's numeric version wants them.
function(kx_version_numbers text what out_var)
  if(NOT text MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR
      "${what} must be one to four numbers of 0 to 65535 joined by dots, like 4.1.2005, "
      "not '${text}'.")
  endif()
  string(REPLACE "." ";" numbers "${text}")
  foreach(number IN LISTS numbers)
    # Leading zeros would make the resource compiler read the number as octal.
    if(number GREATER 65535 OR (number MATCHES "^0." ))
      message(FATAL_ERROR
        "${what}: '${number}' is not a number of 0 to 65535 without leading zeros ('${text}').")
    endif()
  endforeach()
  list(LENGTH numbers count)
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  string(REPLACE ";" "," joined "${numbers}")
  set(${out_var} "${joined}" PARENT_SCOPE)
endfunction()

# Where to report a fault (KX_CONTACT), for the manual pages and the web
# page: nothing, an e-mail address (name@host) or a plain http(s) address
# with no query or fragment, as the release tool's rule (rules.py) takes
# it; nothing that groff or HTML would read as markup. Sets KIND_VAR to
# none, mail or web.
function(kx_check_contact contact kind_var)
  set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  string(LENGTH "${contact}" length)
  string(FIND "${contact}" "@" at)
  if(contact STREQUAL "")
    set(kind none)
  elseif(length LESS_EQUAL 254 AND at LESS_EQUAL 64
         AND contact MATCHES "^[A-Za-z0-9][A-Za-z0-9._%+-]*@${label}(\\.${label})+$")
    set(kind mail)
  elseif(length LESS_EQUAL 254 AND contact MATCHES
         "^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9][0-9]?[0-9]?[0-9]?[0-9]?)?(/[A-Za-z0-9._~%/+:@-]*)?$")
    set(kind web)
  else()
    message(FATAL_ERROR "KX_CONTACT must be an e-mail address (name@host) or a plain http(s)"
                        " address with no query or fragment, not '${contact}'")
  endif()
  set(${kind_var} ${kind} PARENT_SCOPE)
endfunction()
