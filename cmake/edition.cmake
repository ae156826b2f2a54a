# What makes one year's edition: its year, its texts and its names. Every
# host builds its editions through these functions, so that one year setting
# decides everything an edition shows and holds.

# Fails the configure step unless YEAR is a year an edition can be made for.
function(kx_check_edition_year year what)
  if(NOT year MATCHES "^[0-9]+$" OR year LESS 2001 OR year GREATER 65535)
    message(FATAL_ERROR
      "${what} must be a year from 2001 to 65535 (an edition is named for the year after "
      "2000, and a year is 16 bits), not '${year}'.")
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

# Every generated file of the editions goes here. Made at configure time:
# not every generator makes the folder of a command's output first, and the
# editors' tool writes its data file into it.
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/generated")

# The watchword block of an edition: DAT, checked by the editors' tool for
# the calendar of YEAR, becomes a C++ source holding its bytes unchanged (no
# terminator, no index). A file the tool refuses fails the build; warnings
# about the texts' conventions are shown and do not stop it.
#   TOOL is the tool to run (a path or a generator expression), TOOL_DEPENDS
#   what the command depends on for it (its target, or the file).
function(kx_add_watchword_block out_var name year dat tool tool_depends)
  set(block "${PROJECT_BINARY_DIR}/generated/${name}_watchwords.cc")
  add_custom_command(
    OUTPUT "${block}"
    COMMAND "${tool}" check --year ${year} "${dat}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${dat} -DOUTPUT=${block}
            -DNAME=kWatchwordTable -P "${PROJECT_SOURCE_DIR}/cmake/embed_block.cmake"
    DEPENDS "${dat}" "${PROJECT_SOURCE_DIR}/cmake/embed_block.cmake" ${tool_depends}
    COMMENT "Checking and embedding the texts of ${year} (${dat})"
    VERBATIM)
  set_source_files_properties("${block}" PROPERTIES COMPILE_OPTIONS "-w")
  set(${out_var} "${block}" PARENT_SCOPE)
endfunction()

# The compile definitions that make the program's logic one year's edition.
function(kx_edition_definitions target scope year)
  target_compile_definitions(${target} ${scope}
    KX_CONTENT_YEAR=${year}
    KX_HOME_PAGE_ADDRESS="http://${KX_HOME_PAGE_HOST}/tavra.htm")
endfunction()

# A data file for YEAR made at build time from LISTING (the editors' UTF-8
# listing) with the editors' tool. As with the check above, errors fail the
# build and warnings are shown without stopping it.
function(kx_add_watchwords_from_listing out_var name year listing tool tool_depends)
  set(dat "${PROJECT_BINARY_DIR}/generated/${name}.dat")
  add_custom_command(
    OUTPUT "${dat}"
    COMMAND "${tool}" build --year ${year} "${listing}" "${dat}"
    DEPENDS "${listing}" ${tool_depends}
    COMMENT "Building the texts of ${year} from ${listing}"
    VERBATIM)
  set(${out_var} "${dat}" PARENT_SCOPE)
endfunction()
