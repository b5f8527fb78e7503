# Resources compiled into the program as BinaryData. Unlike
# juce_add_binary_data, the inputs may be made at build time and every input
# is a dependency, so a changed resource is picked up by the next build.

function(quorvex_add_binary_data target)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}/JuceLibraryCode")
    file(MAKE_DIRECTORY ${out_dir})

    list(LENGTH ARG_SOURCES count)
    set(outputs "${out_dir}/BinaryData.h")
    foreach(index RANGE 1 ${count})
        list(APPEND outputs "${out_dir}/BinaryData${index}.cpp")
    endforeach()

    string(REPLACE ";" "\n" input_list "${ARG_SOURCES}")
    file(GENERATE OUTPUT "${out_dir}/input_file_list" CONTENT "${input_list}\n")

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata BinaryData BinaryData.h ${out_dir} "${out_dir}/input_file_list"
        DEPENDS ${ARG_SOURCES} "${out_dir}/input_file_list"
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE ${out_dir})
    target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
    # Linked into the VST3 and LV2 shared objects.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# The factory presets, one readable file each under resources/presets/<Folder>/,
# zipped at build time with entries named "<Folder>/<Name>.quorvexpreset".
function(quorvex_add_factory_archive out_var)
    set(preset_dir "${PROJECT_SOURCE_DIR}/resources/presets")
    file(GLOB_RECURSE presets CONFIGURE_DEPENDS RELATIVE ${preset_dir} "${preset_dir}/*.quorvexpreset")
    list(SORT presets)
    set(absolute)
    foreach(p IN LISTS presets)
        list(APPEND absolute "${preset_dir}/${p}")
    endforeach()

    set(zip "${CMAKE_CURRENT_BINARY_DIR}/factory_presets.zip")
    add_custom_command(OUTPUT ${zip}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
        COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip --mtime=2020-01-01 -- ${presets}
        WORKING_DIRECTORY ${preset_dir}
        DEPENDS ${absolute}
        VERBATIM)
    set(${out_var} ${zip} PARENT_SCOPE)
endfunction()
