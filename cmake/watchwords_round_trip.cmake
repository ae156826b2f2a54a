# Dumps a data file to a listing and builds it back, and fails unless the
# result is the same file byte for byte.
# Run as: cmake -DTOOL=watchwords_tool -DDAT=file.dat -DWORK=folder -P watchwords_round_trip.cmake
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${TOOL}" dump "${DAT}" OUTPUT_FILE "${WORK}/listing.txt"
                RESULT_VARIABLE dumped)
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "dump failed: ${dumped}")
endif()
file(REMOVE "${WORK}/rebuilt.dat")
execute_process(COMMAND "${TOOL}" build "${WORK}/listing.txt" "${WORK}/rebuilt.dat"
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "build failed: ${built}")
endif()
file(SHA256 "${DAT}" original)
file(SHA256 "${WORK}/rebuilt.dat" rebuilt)
if(NOT original STREQUAL rebuilt)
  message(FATAL_ERROR "the rebuilt file differs from ${DAT}")
endif()
