# The built-in watchword table: src/watchwords/watchwords.dat becomes the
# program's read-only block byte for byte, after the editors' tool has
# checked it. A file the tool refuses fails the build.
set(KX_WATCHWORDS_DAT "${PROJECT_SOURCE_DIR}/src/watchwords/watchwords.dat")
set(KX_WATCHWORDS_BLOCK "${PROJECT_BINARY_DIR}/generated/watchword_block.cc")

# checker: the watchwords tool to run (a path, or a generator expression).
function(kx_add_watchword_block checker checker_target)
  add_custom_command(
    OUTPUT "${KX_WATCHWORDS_BLOCK}"
    COMMAND "${checker}" check --year 2005 "${KX_WATCHWORDS_DAT}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${KX_WATCHWORDS_DAT} -DOUTPUT=${KX_WATCHWORDS_BLOCK}
            -DNAME=kWatchwordTable -P "${PROJECT_SOURCE_DIR}/cmake/embed_block.cmake"
    DEPENDS "${KX_WATCHWORDS_DAT}" "${PROJECT_SOURCE_DIR}/cmake/embed_block.cmake" ${checker_target}
    COMMENT "Checking and embedding watchwords.dat"
    VERBATIM)
endfunction()
