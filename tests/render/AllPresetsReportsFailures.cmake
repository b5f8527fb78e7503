# One broken preset in the list: it is reported, the other 42 still render,
# and the exit status says that not all succeeded.
file(REMOVE_RECURSE ${OUT}/all_broken)
execute_process(COMMAND ${RENDER} --all-presets ${OUT}/all_broken --seconds 0.1
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB_RECURSE wavs ${OUT}/all_broken/*.wav)
list(LENGTH wavs count)
if(NOT status EQUAL 1 OR NOT count EQUAL 42 OR NOT err MATCHES "quorvex-render: Broken/Empty: "
   OR NOT out MATCHES "42 of 43 presets rendered")
    message(FATAL_ERROR "status ${status}, ${count} WAV files\nstdout: ${out}\nstderr: ${err}")
endif()
