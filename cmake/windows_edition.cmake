# The Windows editions: KX5.EXE (or the edition of the configured year),
# cross-built for 32-bit Windows, and its suite under Wine (tests/wine).
#
# An executable has a budget of 256 KiB, about 80 KB of which are the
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

# The icon group, generated from its pixel description; every edition has it.
set(KX_ICON_SOURCE "${PROJECT_SOURCE_DIR}/res/app_icon.txt")
set(KX_ICON_RC "${PROJECT_BINARY_DIR}/generated/app_icon.rc")
add_custom_command(
  OUTPUT "${KX_ICON_RC}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${KX_ICON_SOURCE} -DOUTPUT=${KX_ICON_RC}
          -P "${PROJECT_SOURCE_DIR}/res/make_icon.cmake"
  DEPENDS "${KX_ICON_SOURCE}" "${PROJECT_SOURCE_DIR}/res/make_icon.cmake"
  COMMENT "Drawing the program's icon"
  VERBATIM)

# The base every edition is linked for, where the addresses of its map file
# stand.
set(KX_IMAGE_BASE 0x00400000)

# How the Windows edition's code is compiled, the shared ground, the logic
# and the host alike. -fno-omit-frame-pointer: the failure report walks the
# chain of frames. No exceptions, no type information, no guarded statics:
# nothing that would bring in the C++ runtime library.
function(kx_windows_code_options target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Os -fno-omit-frame-pointer -fno-exceptions -fno-rtti
      -fno-threadsafe-statics -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections
      ${KX_WARNINGS}>)
  # No path of the build machine's folders goes into the program (__FILE__
  # and the like), so that a build in any folder gives the same bytes.
  target_compile_options(${target} PRIVATE
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endfunction()

# The shared ground, the same for every edition.
add_library(windows_ground OBJECT ${KX_GROUND_SOURCES})
target_include_directories(windows_ground PUBLIC "${PROJECT_SOURCE_DIR}/src")
kx_windows_code_options(windows_ground)

# One Windows edition: TARGET becomes the executable named for YEAR (with
# its map file beside it), the Windows host linked with TARGET_logic, the
# program's logic for YEAR holding the texts of DAT, and a version block
# with FILE_VERSION and PRODUCT_VERSION (up to four numbers joined by dots).
function(kx_add_windows_edition target year dat file_version product_version)
  kx_edition_names("${year}" exe linux)
  string(REGEX REPLACE "\\.EXE$" "" stem "${exe}")
  kx_version_numbers("${file_version}" "the file version of ${exe}" file_numbers)
  kx_version_numbers("${product_version}" "the product version of ${exe}" product_numbers)

  # The tool's path is also a dependency: a rebuilt tool checks the texts again.
  kx_add_watchword_block(block "${stem}" "${year}" "${dat}"
                         "${KX_WATCHWORDS_TOOL}" "${KX_WATCHWORDS_TOOL}")
  add_library(${target}_logic OBJECT ${KX_PROGRAM_SOURCES} "${block}")
  target_link_libraries(${target}_logic PUBLIC windows_ground)
  kx_edition_definitions(${target}_logic PUBLIC ${year})
  kx_windows_code_options(${target}_logic)

  set(KX_RC_EXE "${exe}")
  set(KX_RC_YEAR "${year}")
  set(KX_RC_FILE_VERSION "${file_version}")
  set(KX_RC_FILE_VERSION_NUMBERS "${file_numbers}")
  set(KX_RC_PRODUCT_VERSION "${product_version}")
  set(KX_RC_PRODUCT_VERSION_NUMBERS "${product_numbers}")
  set(KX_RC_STEM "${stem}")
  string(REPLACE "," "." KX_RC_MANIFEST_VERSION "${file_numbers}")
  set(manifest "${PROJECT_BINARY_DIR}/generated/${stem}.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/res/edition.manifest.in" "${manifest}" @ONLY)
  set(rc "${PROJECT_BINARY_DIR}/generated/${stem}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/res/edition.rc.in" "${rc}" @ONLY)
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${KX_ICON_RC};${manifest}")

  set(map "${PROJECT_BINARY_DIR}/${stem}.map")
  add_executable(${target} WIN32 ${KX_WIN32_HOST_SOURCES} "${rc}")
  # Objects of an object library reach only a target that names it itself.
  target_link_libraries(${target} PRIVATE ${target}_logic windows_ground)
  # Every edition stands beside the others, as in an installed folder.
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${stem}" SUFFIX ".EXE"
                        RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  # The resource compiler finds the generated icon beside the other
  # generated sources.
  target_include_directories(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${PROJECT_BINARY_DIR}/generated>)
  target_compile_definitions(${target} PRIVATE KX_PREFERRED_IMAGE_BASE=${KX_IMAGE_BASE}u)
  kx_windows_code_options(${target})
  # GUI program, no C runtime start-up (see src/win32/platform_win32.cc), every
  # library linked in statically, unused sections dropped, symbols stripped.
  # The system may load it anywhere (with its relocations, for address space
  # layout randomisation); its data is never run (DEP), and it needs none of
  # the compatibility shims for programs that predate terminal servers. The
  # failure report gives the addresses as at the base it is linked for, so
  # that they look up in the map file.
  target_link_options(${target} PRIVATE
    -mwindows -nostartfiles -static -s
    -Wl,--gc-sections -Wl,--no-insert-timestamp "-Wl,--image-base=${KX_IMAGE_BASE}"
    -Wl,--dynamicbase -Wl,--enable-reloc-section -Wl,--nxcompat -Wl,--tsaware
    "-Wl,-Map=${map}")
  # Only the system's known DLLs, which Windows never looks for beside the
  # program; it loads no other DLL (see src/win32/dll_search.h).
  target_link_libraries(${target} PRIVATE kernel32 user32 shell32 msvcrt)
endfunction()

# The installer of one edition, Korvana-YEAR-instalace.exe in the current
# build folder, made with NSIS (installer/korvana.nsi) from the executable
# of EDITION_TARGET, with the edition's YEAR and versions.
find_program(KX_MAKENSIS makensis DOC "NSIS's makensis, which makes the installers")
if(NOT KX_MAKENSIS)
  message(FATAL_ERROR
    "makensis is not installed; scripts/install_windows_tools.sh installs it (Debian's nsis).")
endif()
function(kx_add_windows_installer target edition_target year file_version product_version)
  kx_edition_names("${year}" exe linux)
  set(installer "${CMAKE_CURRENT_BINARY_DIR}/Korvana-${year}-instalace.exe")
  set(sources "${PROJECT_SOURCE_DIR}/installer")
  add_custom_command(
    OUTPUT "${installer}"
    COMMAND bash "${sources}/make_installer.sh" "$<TARGET_FILE:${edition_target}>" "${exe}"
            "${year}" "${file_version}" "${product_version}" "${KX_HOME_PAGE_HOST}" "${installer}"
    DEPENDS ${edition_target} "${sources}/make_installer.sh" "${sources}/korvana.nsi"
            "${sources}/DIAR.TXT"
    COMMENT "Making the installer of ${exe}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${installer}")
endfunction()

# The configured edition, whatever its year: windows_edition and its
# installer. An edition the suite builds besides is named for its year.
kx_add_windows_edition(windows_edition "${KX_CONTENT_YEAR}" "${KX_WATCHWORDS_FILE}"
                       "${KX_EDITION_FILE_VERSION}" "${KX_PRODUCT_VERSION}")
kx_add_windows_installer(windows_installer windows_edition "${KX_CONTENT_YEAR}" "${KX_EDITION_FILE_VERSION}"
                         "${KX_PRODUCT_VERSION}")

# What scripts/release.sh needs to know of the configured edition.
file(WRITE "${PROJECT_BINARY_DIR}/edition.env"
  "KX_EDITION_EXE=${KX_EDITION_EXE}\n"
  "KX_EDITION_YEAR=${KX_CONTENT_YEAR}\n"
  "KX_EDITION_FILE_VERSION=${KX_EDITION_FILE_VERSION}\n"
  "KX_EDITION_PRODUCT_VERSION=${KX_PRODUCT_VERSION}\n"
  "KX_EDITION_HOME_PAGE_HOST=${KX_HOME_PAGE_HOST}\n")
# And the edition's texts, for the release's BUILDINFO: a path, which may
# hold any character, in a file of its own.
file(WRITE "${PROJECT_BINARY_DIR}/edition_watchwords.path" "${KX_WATCHWORDS_FILE}")

# The suite knows the project's own texts of 2005; an edition of another
# year builds its program only.
if(KX_DEFAULT_EDITION)
  add_subdirectory(tests/wine)
  add_subdirectory(tests/install)
endif()
