# The source lists, one for each layer of src/. Each layer includes only
# from the layers below it: the hosts from the program and the shared
# ground, the program from the shared ground.

# The shared ground, the same for every edition: the text type, the block
# allocator, the failure report and the decimal digits they both write, and
# the diary's text, Windows-1250 or UTF-8, read as Windows-1250 with the
# code page's characters.
set(KX_GROUND_SOURCES
  ${PROJECT_SOURCE_DIR}/src/block_allocator.cc
  ${PROJECT_SOURCE_DIR}/src/code_page.cc
  ${PROJECT_SOURCE_DIR}/src/decimal.cc
  ${PROJECT_SOURCE_DIR}/src/diary_text.cc
  ${PROJECT_SOURCE_DIR}/src/fatal_failure.cc
  ${PROJECT_SOURCE_DIR}/src/text.cc)
# Also shared ground, for the console host and the editors' tool: whole
# texts converted between Windows-1250 and UTF-8. The Windows edition hands
# its boxes' bytes to the system and needs none of it.
set(KX_ENCODING_SOURCES
  ${PROJECT_SOURCE_DIR}/src/text_encoding.cc)

# The program's logic, built for one year's edition (edition.h): the run
# and its steps. It talks to the system through platform.h only and never
# includes windows.h.
set(KX_PROGRAM_SOURCES
  ${PROJECT_SOURCE_DIR}/src/command_line.cc
  ${PROJECT_SOURCE_DIR}/src/date_reader.cc
  ${PROJECT_SOURCE_DIR}/src/edition_handoff.cc
  ${PROJECT_SOURCE_DIR}/src/program_run.cc
  ${PROJECT_SOURCE_DIR}/src/reminder_diary.cc
  ${PROJECT_SOURCE_DIR}/src/update_prompt.cc
  ${PROJECT_SOURCE_DIR}/src/version_block.cc
  ${PROJECT_SOURCE_DIR}/src/watchwords/day_texts_display.cc
  ${PROJECT_SOURCE_DIR}/src/watchwords/watchword_table.cc)

# The console host for Linux (src/console/): its platform with main, built
# with each edition's logic, and its parts, the same for every edition (the
# terminal, the reading of Linux text, its files and the programs it
# starts), which the tests link too.
set(KX_CONSOLE_PLATFORM_SOURCES
  ${PROJECT_SOURCE_DIR}/src/console/platform_console.cc)
set(KX_CONSOLE_PARTS_SOURCES
  ${PROJECT_SOURCE_DIR}/src/console/console_files.cc
  ${PROJECT_SOURCE_DIR}/src/console/console_linux_text.cc
  ${PROJECT_SOURCE_DIR}/src/console/console_options.cc
  ${PROJECT_SOURCE_DIR}/src/console/console_process.cc
  ${PROJECT_SOURCE_DIR}/src/console/console_terminal.cc)

# The Windows host (src/win32/): the platform on Win32 with the entry
# point, and its parts.
set(KX_WIN32_HOST_SOURCES
  ${PROJECT_SOURCE_DIR}/src/win32/call_chain.cc
  ${PROJECT_SOURCE_DIR}/src/win32/dll_search.cc
  ${PROJECT_SOURCE_DIR}/src/win32/platform_win32.cc
  ${PROJECT_SOURCE_DIR}/src/win32/version_resource.cc
  ${PROJECT_SOURCE_DIR}/src/win32/wide_text.cc)
