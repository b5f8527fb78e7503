# What differs between the Linux build and the Windows (mingw-w64) cross
# build: the plug-in formats, the libraries the framework links, the audio
# systems. Everything else is the same on both.

# The expat and framework libraries as one target each, whatever provides them.
add_library(quorvex_expat INTERFACE)
add_library(quorvex_framework_libs INTERFACE)

if(WIN32)
    # No LV2 host on Windows looks for LV2; VST3 and the Standalone it is.
    set(QUORVEX_FORMATS VST3 Standalone)
    set(QUORVEX_HAS_JACK OFF)
    # Debian's framework compiles none of its bundled image and compression
    # libraries: these are mingw builds (scripts/windows-deps.sh). Audio
    # files are only ever WAV here, so FLAC and Ogg stay out.
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(expat CONFIG REQUIRED)
    target_link_libraries(quorvex_expat INTERFACE expat::expat)
    target_link_libraries(quorvex_framework_libs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    set(QUORVEX_PLATFORM_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_ASIO=0)
else()
    set(QUORVEX_FORMATS VST3 LV2 Standalone)
    set(QUORVEX_HAS_JACK ON)
    # Audio files are only ever WAV, so FLAC and Ogg stay out here too: fewer
    # libraries for the binaries to find on other distributions.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(JUCE_SYSLIBS REQUIRED IMPORTED_TARGET zlib)
    # Checks untrusted documents before the framework's XML parser reads them.
    pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
    target_link_libraries(quorvex_expat INTERFACE PkgConfig::EXPAT)
    target_link_libraries(quorvex_framework_libs INTERFACE PkgConfig::JUCE_SYSLIBS)
    set(QUORVEX_PLATFORM_DEFINITIONS JUCE_JACK=1 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
    # Hardened as Debian builds its binaries: checked string and memory
    # calls where sizes are known, a read-only symbol table once loaded. The
    # sanitizers and the fuzzers check those calls their own way.
    if(NOT QUORVEX_SANITIZE AND NOT QUORVEX_FUZZ)
        add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# The Windows programs of a cross build run under Wine, in the build tree's
# own prefix: ctest starts every Windows test through it, and starts again a
# test program that Wine failed to start.
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(QUORVEX_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/wine-test.sh ${CMAKE_BINARY_DIR}/wine)
endif()

# A build machine's absolute path as the built program sees it: under Wine
# the build machine's root is drive Z:.
function(quorvex_target_path out path)
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        set(${out} "Z:${path}" PARENT_SCOPE)
    else()
        set(${out} "${path}" PARENT_SCOPE)
    endif()
endfunction()
