# Runs pictavo-designer once and checks its exit code and output.
#   DESIGNER          the program
#   ARGS              its arguments, separated by '|'
#   EXPECTED_EXIT     the exit code it must give
#   EXPECTED_OUTPUT   a regular expression standard output and error together must match
#   FORBIDDEN_OUTPUT  (optional) a regular expression they must not match
#   SAME_AS / OUTPUT_FILE  (optional) a file the command writes must equal SAME_AS
string(REPLACE "|" ";" arguments "${ARGS}")
if(OUTPUT_FILE)
  file(REMOVE "${OUTPUT_FILE}")
endif()
execute_process(COMMAND "${DESIGNER}" ${arguments}
  RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
set(all "${out}${err}")
if(NOT exit_code STREQUAL "${EXPECTED_EXIT}")
  message(FATAL_ERROR "pictavo-designer ${arguments}: exit ${exit_code}, expected ${EXPECTED_EXIT}\n${all}")
endif()
if(NOT all MATCHES "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "pictavo-designer ${arguments}: output does not match '${EXPECTED_OUTPUT}'\n${all}")
endif()
if(FORBIDDEN_OUTPUT AND all MATCHES "${FORBIDDEN_OUTPUT}")
  message(FATAL_ERROR "pictavo-designer ${arguments}: output matches '${FORBIDDEN_OUTPUT}'\n${all}")
endif()
if(SAME_AS)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT_FILE}" "${SAME_AS}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${OUTPUT_FILE} differs from ${SAME_AS}")
  endif()
endif()
if(PNG_FILE)
  file(READ "${PNG_FILE}" header LIMIT 26 HEX)
  # The signature, then IHDR: 24 x 24, 8 bits, colour type 3 (a palette image).
  if(NOT header STREQUAL "89504e470d0a1a0a0000000d4948445200000018000000180803")
    message(FATAL_ERROR "${PNG_FILE} is not a 24 x 24 8-bit palette PNG: ${header}")
  endif()
endif()
