# Runs a built console edition as its user would and checks that it is the
# edition of YEAR with the texts of DAT: on the first and last day of the
# year, and on 29 February in a leap year, it shows that day's two texts as
# the editors' tool reads them from DAT, and for the next year it asks the
# update question naming YEAR under the caption "Korvana YEAR".
#   cmake -DPROGRAM=... -DTOOL=... -DDAT=... -DYEAR=... -DWORK=... -P edition_run.cmake
foreach(setting PROGRAM TOOL DAT YEAR WORK)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "edition_run.cmake needs -D${setting}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${TOOL}" dump --year ${YEAR} "${DAT}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the tool cannot dump ${DAT}: ${status}")
endif()

# Runs the edition in the empty folder (no diary) with no input; gives its
# terminal output.
function(run_edition date out_var)
  execute_process(COMMAND "${PROGRAM}" ${date} WORKING_DIRECTORY "${WORK}"
                  INPUT_FILE /dev/null OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${date} ended with ${status}:\n${output}")
  endif()
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(expect output wanted what)
  string(FIND "${output}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: the output lacks\n${wanted}\n--- it was:\n${output}")
  endif()
endfunction()

math(EXPR by4 "${YEAR} % 4")
math(EXPR by100 "${YEAR} % 100")
math(EXPR by400 "${YEAR} % 400")
set(days 1.1. 31.12.)
if((by4 EQUAL 0 AND NOT by100 EQUAL 0) OR by400 EQUAL 0)
  list(INSERT days 1 29.2.)
endif()
foreach(day IN LISTS days)
  string(REPLACE "." "\\." pattern "${day}")
  if(NOT listing MATCHES "(^|\n)${pattern}\nSZ ([^\n]*)\nNZ ([^\n]*)\n")
    message(FATAL_ERROR "${DAT} holds no texts for ${day}")
  endif()
  set(first "${CMAKE_MATCH_2}")
  set(second "${CMAKE_MATCH_3}")
  run_edition("${day}${YEAR}" output)
  expect("${output}" "--- Tavra ${day}${YEAR} SZ ---\n${first}\n" "${day}${YEAR}")
  expect("${output}" "--- Tavra ${day}${YEAR} NZ ---\n${second}\n" "${day}${YEAR}")
  message(STATUS "${day}${YEAR}: the edition's two texts")
endforeach()

math(EXPR next "${YEAR} + 1")
if(next LESS_EQUAL 65535)
  run_edition("1.1.${next}" output)
  expect("${output}" "--- (?) Korvana ${YEAR} ---\n" "1.1.${next}")
  expect("${output}" "obsahuje pouze texty pro rok ${YEAR}. " "1.1.${next}")
  message(STATUS "1.1.${next}: the update question of ${YEAR}")
endif()
file(REMOVE_RECURSE "${WORK}")
