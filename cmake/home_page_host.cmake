# The host of the program's web page (KX_HOME_PAGE_HOST), checked where it
# enters: when the project is configured, and by scripts/release.sh before
# it builds anything, which runs this file as a script:
#
#   cmake -DKX_HOME_PAGE_HOST=VALUE [-DKX_RELEASE=ON] -P cmake/home_page_host.cmake
#
# prints the host as the program will hold it, or fails with the reason.
#
# The host goes into the program as "http://HOST/tavra.htm", so it must be
# nothing but a host: a name (labels of ASCII letters, digits and hyphens
# joined by dots) or an IPv4 address (four numbers of 0 to 255), with an
# optional ":PORT" (1 to 65535). It is held in lower case, as browsers and
# the DNS compare it. A trailing dot (the same name written fully
# qualified) is dropped: web servers and certificates match a host without
# it, so "www.example.cz." would otherwise fail where "www.example.cz" works.

set(KX_HOME_PAGE_PLACEHOLDER "korvana.example")

# Sets OUT_VAR to VALUE as the program will hold it, or fails the configure
# step (or the script) with the reason. With RELEASE true the development
# placeholder, in any case and with or without a trailing dot, is refused
# too.
function(kx_home_page_host value release out_var)
  string(CONCAT rule
    "KX_HOME_PAGE_HOST must be the host of the program's web page and nothing else: a host "
    "name of ASCII letters, digits and hyphens joined by dots (www.example.cz) or an IPv4 "
    "address (192.0.2.10), with a port if need be (www.example.cz:8080)")
  # Shown with every byte outside printable ASCII as "?", so that the
  # message itself stays plain text.
  string(REGEX REPLACE "[^ -~]" "?" shown "${value}")
  set(reason "")
  string(ASCII 1 ascii_first)
  string(ASCII 127 ascii_last)
  string(FIND "${value}" "/" slash)
  string(FIND "${value}" "@" at)
  if(value STREQUAL "")
    set(reason "it is not set")
  elseif(value MATCHES "[^${ascii_first}-${ascii_last}]")
    # A byte above 0x7F: a name in letters outside ASCII.
    string(CONCAT reason
      "it holds characters outside ASCII. A name in other letters is given in its "
      "ASCII (xn--) form, as the DNS holds it: příklad.cz is xn--pklad-zsa96e.cz")
  elseif(NOT slash EQUAL -1)
    set(reason "a host holds no '/': give it without \"http://\" and without a path")
  elseif(NOT at EQUAL -1)
    set(reason "a host holds no '@' (no user name goes into the address)")
  elseif(value MATCHES "([^-.:0-9A-Za-z])")
    set(character "${CMAKE_MATCH_1}")
    if(character STREQUAL " ")
      set(reason "a host holds no blank")
    elseif(character MATCHES "[ -~]")
      set(reason "a host holds no '${character}'")
    else()
      string(HEX "${character}" code)
      set(reason "a host holds no control character (byte 0x${code})")
    endif()
  endif()

  if(reason STREQUAL "")
    string(TOLOWER "${value}" host)
    set(port "")
    if(host MATCHES "^([^:]*):(.*)$")
      set(host "${CMAKE_MATCH_1}")
      set(port "${CMAKE_MATCH_2}")
      if(NOT port MATCHES "^[1-9][0-9]*$" OR port GREATER 65535)
        set(reason "the port after ':' must be a number from 1 to 65535, not '${port}'")
      endif()
    endif()
    string(REGEX REPLACE "\\.$" "" host "${host}")
  endif()

  if(reason STREQUAL "" AND release AND host STREQUAL KX_HOME_PAGE_PLACEHOLDER)
    message(FATAL_ERROR
      "KX_HOME_PAGE_HOST must name the program's real web host, not the development "
      "placeholder ${KX_HOME_PAGE_PLACEHOLDER} ('${shown}'): a user's Yes at the update "
      "question would open a page that does not exist.")
  endif()

  if(reason STREQUAL "")
    string(LENGTH "${host}" length)
    string(REPLACE "." ";" labels "${host}")
    string(REGEX MATCH "[^.]+$" last "${host}")
    if(host STREQUAL "")
      set(reason "it names no host")
    elseif(length GREATER 253)
      set(reason "a host name is at most 253 characters long, this one ${length}")
    elseif(host MATCHES "^\\.|\\.\\.|\\.$")
      set(reason "a label between two dots is empty")
    elseif(last MATCHES "^[0-9]")
      # A name's last label begins with a letter; one that ends in a number
      # is read by browsers as an IPv4 address, so it must be a whole one.
      list(LENGTH labels count)
      if(NOT count EQUAL 4)
        string(CONCAT reason "a name that ends in a number is taken for an IPv4 address, "
                             "and that is four numbers joined by dots")
      endif()
      foreach(number IN LISTS labels)
        if(reason STREQUAL "" AND (NOT number MATCHES "^(0|[1-9][0-9]?[0-9]?)$"
                                   OR number GREATER 255))
          # Browsers read a leading zero as an octal number.
          string(CONCAT reason "the numbers of an IPv4 address are 0 to 255, without leading "
                               "zeros, not '${number}'")
        endif()
      endforeach()
    else()
      foreach(label IN LISTS labels)
        string(LENGTH "${label}" label_length)
        if(reason STREQUAL "" AND label_length GREATER 63)
          string(CONCAT reason "a label between dots is at most 63 characters long, "
                               "'${label}' is ${label_length}")
        elseif(reason STREQUAL "" AND label MATCHES "^-|-$")
          set(reason "a label neither begins nor ends with a hyphen: '${label}'")
        endif()
      endforeach()
    endif()
  endif()

  if(NOT reason STREQUAL "")
    message(FATAL_ERROR "${rule}. '${shown}' is refused: ${reason}.")
  endif()
  if(NOT port STREQUAL "")
    string(APPEND host ":${port}")
  endif()
  set(${out_var} "${host}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED KX_RELEASE)
    set(KX_RELEASE OFF)
  endif()
  kx_home_page_host("${KX_HOME_PAGE_HOST}" "${KX_RELEASE}" host)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${host}")
endif()
