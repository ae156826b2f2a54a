# The native build: the shared ground, the program's logic and the console
# host as libraries, one for each folder of src/; the console edition (kx5
# for the edition of 2005, named for its year like the Windows edition), the
# editors' tools, and the test suite.
enable_testing()

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

add_subdirectory(tools)

add_library(ground STATIC ${KX_GROUND_SOURCES} ${KX_ENCODING_SOURCES})
target_include_directories(ground PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_compile_options(ground PRIVATE ${KX_WARNINGS})

add_library(console_host STATIC ${KX_CONSOLE_PARTS_SOURCES})
target_include_directories(console_host PUBLIC "${PROJECT_SOURCE_DIR}/src/console")
target_link_libraries(console_host PUBLIC ground)
target_compile_options(console_host PRIVATE ${KX_WARNINGS})

# One console edition: LOGIC_TARGET, the program's logic for YEAR with the
# texts of DAT, and PROGRAM_TARGET, the console host named for the year.
# Its --version names the file and product versions given after DAT; the
# configured edition's are taken when none are given.
function(kx_add_console_edition program_target logic_target year dat)
  set(file_version "${ARGV4}")
  set(product_version "${ARGV5}")
  if(file_version STREQUAL "" AND year EQUAL KX_CONTENT_YEAR)
    set(file_version "${KX_EDITION_FILE_VERSION}")
    set(product_version "${KX_PRODUCT_VERSION}")
  endif()
  if(file_version STREQUAL "" OR product_version STREQUAL "")
    message(FATAL_ERROR "kx_add_console_edition: the edition of ${year} needs its versions")
  endif()
  kx_edition_names("${year}" exe linux)
  kx_add_watchword_block(block "${linux}" "${year}" "${dat}"
                         $<TARGET_FILE:watchwords_tool> watchwords_tool)
  add_library(${logic_target} STATIC ${KX_PROGRAM_SOURCES} "${block}")
  target_link_libraries(${logic_target} PUBLIC ground)
  target_compile_options(${logic_target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KX_WARNINGS}>)
  kx_edition_definitions(${logic_target} PUBLIC ${year})

  add_executable(${program_target} ${KX_CONSOLE_PLATFORM_SOURCES})
  set_target_properties(${program_target} PROPERTIES OUTPUT_NAME "${linux}")
  target_link_libraries(${program_target} PRIVATE ${logic_target} console_host)
  target_compile_definitions(${program_target} PRIVATE KX_EDITION_NAME="${linux}"
    KX_EDITION_FILE_VERSION="${file_version}" KX_EDITION_PRODUCT_VERSION="${product_version}")
  target_compile_options(${program_target} PRIVATE ${KX_WARNINGS})
endfunction()

# A test that runs the console edition PROGRAM_TARGET as its user would and
# finds the texts of DAT and the year YEAR in what it shows.
function(kx_add_edition_run_test program_target year dat)
  kx_edition_names("${year}" exe linux)
  add_test(NAME ${linux}_shows_its_edition
           COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:${program_target}>
                   -DTOOL=$<TARGET_FILE:watchwords_tool> -DDAT=${dat} -DYEAR=${year}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${program_target}_run
                   -P "${PROJECT_SOURCE_DIR}/tests/editions/edition_run.cmake")
endfunction()

# The configured edition, whatever its year: console_edition and
# program_logic. An edition the suite builds besides is named for its year.
kx_add_console_edition(console_edition program_logic "${KX_CONTENT_YEAR}" "${KX_WATCHWORDS_FILE}")
# Every build, whatever its year, checks the edition it made.
kx_add_edition_run_test(console_edition "${KX_CONTENT_YEAR}" "${KX_WATCHWORDS_FILE}")
# Its installation (bin/, the manual pages, the documents), and the check
# of its manual pages, which every build makes.
include("${PROJECT_SOURCE_DIR}/cmake/install.cmake")

# The suite knows the project's own texts of 2005; an edition of another
# year builds its programs and the tool only.
if(KX_DEFAULT_EDITION)
  add_subdirectory(tests)
  add_subdirectory(bench)
endif()
