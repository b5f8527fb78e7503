# Runs the renderer with bad arguments: it must exit with status 2 and say
# what is wrong in exactly one line on stderr.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${RENDER} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2)
    message(FATAL_ERROR "expected exit status 2, got '${status}'\nstderr: ${err}")
endif()
string(STRIP "${err}" err)
string(FIND "${err}" "\n" newline)
if(NOT newline EQUAL -1 OR NOT err MATCHES "^quorvex-render: ")
    message(FATAL_ERROR "expected one 'quorvex-render: ...' line, got:\n${err}")
endif()
message(STATUS "${err}")
