# `${RENDER} ${OPTION}` must print the contents of ${EXPECTED} exactly; HINT
# says how to bring the file up to date when the difference is intended.
execute_process(COMMAND ${RENDER} ${OPTION} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OPTION} failed (${status}): ${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${OPTION} differs from ${EXPECTED}${HINT}:\n${out}")
endif()
