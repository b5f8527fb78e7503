# Whole-build instrumentation, for the sanitizer and fuzzing builds that CI
# runs beside the plain Release build. Included before any target exists so
# that JUCE's sources are instrumented too.

set(QUORVEX_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address,undefined or thread")
option(QUORVEX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(QUORVEX_SANITIZE)
    add_compile_options(-fsanitize=${QUORVEX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QUORVEX_SANITIZE})
endif()

if(QUORVEX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzzing build needs clang (CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
