# What makes one year's edition: its year, its texts and its names. Every
# host builds its editions through these functions, so that one year setting
# decides everything an edition shows and holds.

# The rules of an edition's year, names and versions (also run as a script
# by the release tool's tests, which hold them equal to the tool's).
include("${CMAKE_CURRENT_LIST_DIR}/edition_rules.cmake")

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
