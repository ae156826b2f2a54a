# The native build: the program's logic as a library, the console host kx5,
# the editors' tools, and the test suite.
enable_testing()

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

add_subdirectory(tools)
kx_add_watchword_block($<TARGET_FILE:watchwords_tool> watchwords_tool)

add_library(kx5_logic STATIC ${KX_LOGIC_SOURCES} "${KX_WATCHWORDS_BLOCK}")
target_include_directories(kx5_logic PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_compile_options(kx5_logic PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KX_WARNINGS}>)
set_source_files_properties("${KX_WATCHWORDS_BLOCK}" PROPERTIES COMPILE_OPTIONS "-w")
target_compile_definitions(kx5_logic PUBLIC
  KX_HOME_PAGE_ADDRESS="http://${KX_HOME_PAGE_HOST}/tavra.htm")

add_library(kx5_encoding STATIC src/text_encoding.cc)
target_include_directories(kx5_encoding PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_compile_options(kx5_encoding PRIVATE ${KX_WARNINGS})

add_executable(kx5 src/platform_console.cc)
target_link_libraries(kx5 PRIVATE kx5_logic kx5_encoding)
target_compile_options(kx5 PRIVATE ${KX_WARNINGS})

add_subdirectory(tests)
add_subdirectory(bench)
