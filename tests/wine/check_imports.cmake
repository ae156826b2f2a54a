# Fails unless every DLL that PROGRAM imports from is one of the system's
# known DLLs, present on every Windows and never looked for beside the
# program: nothing of the compiler's runtime may be left for the user to
# find, and no DLL can be planted in the program's folder in place of one.
# Run as: cmake -DOBJDUMP=objdump -DPROGRAM=KX5.EXE -P check_imports.cmake
cmake_minimum_required(VERSION 3.20)
set(system_dlls kernel32.dll user32.dll shell32.dll msvcrt.dll)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
                OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" entries "${dump}")
set(found "")
set(foreign "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^DLL Name: *" "" name "${entry}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND found "${name}")
  if(NOT name IN_LIST system_dlls)
    list(APPEND foreign "${name}")
  endif()
endforeach()
message(STATUS "${PROGRAM} imports from: ${found}")
# A program that shows boxes imports at least these two; finding neither
# means the listing was not read.
if(NOT "kernel32.dll" IN_LIST found OR NOT "user32.dll" IN_LIST found)
  message(FATAL_ERROR "no import table read from ${PROGRAM}:\n${dump}")
endif()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} imports from DLLs that are not the system's known DLLs: ${foreign}")
endif()
