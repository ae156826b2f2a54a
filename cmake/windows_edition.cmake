# The Windows edition: KX5.EXE, cross-built for 32-bit Windows, and its
# suite under Wine (tests/wine).
#
# The executable has a budget of 256 KiB, about 80 KB of which are the
# year's texts. The logic needs nothing from the C++ runtime library, and the
# host is linked without the C runtime's start-up code; what remains comes
# from msvcrt.dll and the system's own DLLs, which every Windows has.
enable_language(RC)
enable_testing()

set(KX_WATCHWORDS_TOOL "" CACHE FILEPATH
    "The natively built watchwords_tool that checks watchwords.dat (build the native tree first)")
if(KX_WATCHWORDS_TOOL STREQUAL "" OR NOT EXISTS "${KX_WATCHWORDS_TOOL}"
   OR IS_DIRECTORY "${KX_WATCHWORDS_TOOL}")
  message(FATAL_ERROR
    "The Windows edition needs the natively built watchwords tool, which checks the texts "
    "before they are embedded: configure with -DKX_WATCHWORDS_TOOL=<native build>/tools/watchwords_tool "
    "(now: '${KX_WATCHWORDS_TOOL}').")
endif()
# The tool's path is also a dependency: a rebuilt tool checks the texts again.
kx_add_watchword_block("${KX_WATCHWORDS_TOOL}" "${KX_WATCHWORDS_TOOL}")

# The icon group, generated from its pixel description.
set(KX_ICON_SOURCE "${PROJECT_SOURCE_DIR}/res/app_icon.txt")
set(KX_ICON_RC "${PROJECT_BINARY_DIR}/generated/app_icon.rc")
add_custom_command(
  OUTPUT "${KX_ICON_RC}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${KX_ICON_SOURCE} -DOUTPUT=${KX_ICON_RC}
          -P "${PROJECT_SOURCE_DIR}/res/make_icon.cmake"
  DEPENDS "${KX_ICON_SOURCE}" "${PROJECT_SOURCE_DIR}/res/make_icon.cmake"
  COMMENT "Drawing the program's icon"
  VERBATIM)

set(KX_MAP_FILE "${PROJECT_BINARY_DIR}/KX5.map")

add_executable(kx5 WIN32
  ${KX_LOGIC_SOURCES}
  "${KX_WATCHWORDS_BLOCK}"
  "${PROJECT_SOURCE_DIR}/src/platform_win32.cc"
  "${PROJECT_SOURCE_DIR}/res/kx5.rc")
set_target_properties(kx5 PROPERTIES OUTPUT_NAME KX5 SUFFIX ".EXE")
# The resource compiler finds the generated icon beside the other generated
# sources.
target_include_directories(kx5 PRIVATE "${PROJECT_SOURCE_DIR}/src"
  $<$<COMPILE_LANGUAGE:RC>:${PROJECT_BINARY_DIR}/generated>)
target_compile_definitions(kx5 PRIVATE
  KX_HOME_PAGE_ADDRESS="http://${KX_HOME_PAGE_HOST}/tavra.htm")
# -fno-omit-frame-pointer: the failure report walks the chain of frames.
# No exceptions, no type information, no guarded statics: nothing that
# would bring in the C++ runtime library.
target_compile_options(kx5 PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:-Os -fno-omit-frame-pointer -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections
    ${KX_WARNINGS}>)
set_source_files_properties("${KX_WATCHWORDS_BLOCK}" PROPERTIES COMPILE_OPTIONS "-w")
set_source_files_properties("${PROJECT_SOURCE_DIR}/res/kx5.rc" PROPERTIES
  OBJECT_DEPENDS "${KX_ICON_RC}")
# GUI program, no C runtime start-up (see src/platform_win32.cc), every
# library linked in statically, unused sections dropped, symbols stripped.
# Loaded at its fixed base, so that the addresses in a failure report can be
# looked up in the map file.
target_link_options(kx5 PRIVATE
  -mwindows -nostartfiles -static -s
  -Wl,--gc-sections -Wl,--disable-dynamicbase -Wl,--disable-reloc-section -Wl,--no-insert-timestamp
  "-Wl,-Map=${KX_MAP_FILE}")
target_link_libraries(kx5 PRIVATE kernel32 user32 shell32 version msvcrt)

add_subdirectory(tests/wine)
