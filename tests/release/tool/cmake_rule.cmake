# Runs one of the build's rules on a value, for test_cmake_rules.py:
#
#   cmake -DRULE=year|version|host|program|contact -DVALUE=... -P cmake_rule.cmake
#
# fails with the rule's message when the build would refuse VALUE; for a
# host, also when the build would hold it otherwise than given. For program
# it prints the edition's file name.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/edition_rules.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/home_page_host.cmake")
if(RULE STREQUAL "year")
  kx_check_edition_year("${VALUE}" "the year")
elseif(RULE STREQUAL "version")
  kx_version_numbers("${VALUE}" "the version" numbers)
elseif(RULE STREQUAL "host")
  kx_home_page_host("${VALUE}" ON host)
  if(NOT host STREQUAL VALUE)
    message(FATAL_ERROR "held as '${host}'")
  endif()
elseif(RULE STREQUAL "contact")
  # The build takes no contact too; the rule is for a contact given.
  kx_check_contact("${VALUE}" kind)
  if(kind STREQUAL "none")
    message(FATAL_ERROR "no contact")
  endif()
elseif(RULE STREQUAL "program")
  kx_edition_names("${VALUE}" exe linux)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${exe}")
else()
  message(FATAL_ERROR "no rule '${RULE}'")
endif()
