# The project's own code is held to a strict warning level and must build
# clean. JUCE's module sources, compiled into the plug-in target, keep the
# compiler's defaults, and JUCE's headers are treated as system headers so
# their warnings do not leak into ours.

set(QUORVEX_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wunused
    -Wformat=2 -Wimplicit-fallthrough
    -Wzero-as-null-pointer-constant -Wextra-semi)

option(QUORVEX_WERROR "Treat the project's own warnings as errors" ON)
if(QUORVEX_WERROR)
    list(APPEND QUORVEX_WARNING_FLAGS -Werror)
endif()

function(quorvex_strict_warnings_on_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${QUORVEX_WARNING_FLAGS})
endfunction()

function(quorvex_strict_warnings target)
    target_compile_options(${target} PRIVATE ${QUORVEX_WARNING_FLAGS})
endfunction()

function(quorvex_juce_headers_as_system target)
    target_include_directories(${target} SYSTEM PRIVATE
        ${JUCE_MODULES_DIR})
endfunction()
