# --list-params must print the host parameter table exactly.
execute_process(COMMAND ${RENDER} --list-params RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "--list-params failed (${status}): ${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
    message(FATAL_ERROR "--list-params differs from ${EXPECTED}:\n${out}")
endif()
