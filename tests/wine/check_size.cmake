# Fails when PROGRAM is larger than LIMIT bytes; shows where its bytes go.
# Run as: cmake -DOBJDUMP=objdump -DPROGRAM=KX5.EXE -DLIMIT=262144 -P check_size.cmake
cmake_minimum_required(VERSION 3.20)
file(SIZE "${PROGRAM}" size)
execute_process(COMMAND "${OBJDUMP}" -h "${PROGRAM}" OUTPUT_VARIABLE sections)
message(STATUS "${PROGRAM}: ${size} bytes of at most ${LIMIT}\n${sections}")
if(size GREATER LIMIT)
  message(FATAL_ERROR "${PROGRAM} has ${size} bytes, more than its budget of ${LIMIT}")
endif()
