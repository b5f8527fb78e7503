# Debian's LV2 tools must find the bundle and read it correctly: its name,
# author, audio outputs, event input and the 42 factory presets.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${LV2_FOLDER}" lv2info ${URI}
                RESULT_VARIABLE status OUTPUT_VARIABLE info ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lv2info failed (${status}): ${err}")
endif()
foreach(expected
        "Name:              Quorvex Tonalith"
        "Author Email:      mailto:support@quorvex.audio"
        "Symbol:      audio_out_1"
        "Symbol:      audio_out_2"
        "http://lv2plug.in/ns/ext/atom#AtomPort"
        "\t         303 - Classy\n")
    string(FIND "${info}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "lv2info does not show '${expected}':\n${info}")
    endif()
endforeach()
string(REGEX MATCH "Presets:[^\n]*\n(\t         [^\n]*\n)+" presets "${info}")
string(REGEX MATCHALL "\n\t         " lines "${presets}")
list(LENGTH lines count)
if(NOT count EQUAL 42)
    message(FATAL_ERROR "expected 42 presets, lv2info lists ${count}")
endif()
