# The program's logic, shared by every host: it never includes windows.h.
set(KX_LOGIC_SOURCES
  ${PROJECT_SOURCE_DIR}/src/block_allocator.cc
  ${PROJECT_SOURCE_DIR}/src/command_line.cc
  ${PROJECT_SOURCE_DIR}/src/date_reader.cc
  ${PROJECT_SOURCE_DIR}/src/edition_handoff.cc
  ${PROJECT_SOURCE_DIR}/src/fatal_failure.cc
  ${PROJECT_SOURCE_DIR}/src/program_run.cc
  ${PROJECT_SOURCE_DIR}/src/reminder_diary.cc
  ${PROJECT_SOURCE_DIR}/src/text.cc
  ${PROJECT_SOURCE_DIR}/src/update_prompt.cc
  ${PROJECT_SOURCE_DIR}/src/version_block.cc
  ${PROJECT_SOURCE_DIR}/src/watchwords/day_texts_display.cc
  ${PROJECT_SOURCE_DIR}/src/watchwords/watchword_table.cc)

# The console host for Linux, beside the logic: its platform, and the parts
# that are the same for every edition (the terminal, the reading of Linux
# text, its files and the programs it starts), which the tests link too.
set(KX_CONSOLE_SOURCES
  ${PROJECT_SOURCE_DIR}/src/console/platform_console.cc)
set(KX_CONSOLE_HOST_SOURCES
  ${PROJECT_SOURCE_DIR}/src/console/console_files.cc
  ${PROJECT_SOURCE_DIR}/src/console/console_linux_text.cc
  ${PROJECT_SOURCE_DIR}/src/console/console_process.cc
  ${PROJECT_SOURCE_DIR}/src/console/console_terminal.cc)

# The Windows host: the platform on Win32 with the entry point, and its parts.
set(KX_WIN32_HOST_SOURCES
  ${PROJECT_SOURCE_DIR}/src/win32/call_chain.cc
  ${PROJECT_SOURCE_DIR}/src/win32/dll_search.cc
  ${PROJECT_SOURCE_DIR}/src/win32/platform_win32.cc
  ${PROJECT_SOURCE_DIR}/src/win32/version_resource.cc
  ${PROJECT_SOURCE_DIR}/src/win32/wide_text.cc)
