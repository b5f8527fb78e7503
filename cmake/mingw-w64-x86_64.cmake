# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (GCC, posix
# threads). Programs come from the build machine; headers, libraries and
# CMake packages from the target's root and the prefix of the Windows
# libraries that scripts/windows-deps.sh builds (QUORVEX_WINDOWS_DEPS).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVEX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEX_MINGW}-windres)
set(CMAKE_AR ${QUORVEX_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUORVEX_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEX_MINGW})
if(DEFINED ENV{QUORVEX_WINDOWS_DEPS})
    set(QUORVEX_WINDOWS_DEPS $ENV{QUORVEX_WINDOWS_DEPS})
endif()
if(QUORVEX_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QUORVEX_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC keeps the stack 16-byte aligned on Windows, yet spills 256- and
# 512-bit vectors with aligned moves: the assembler turns those into
# unaligned ones, so the AVX2 and AVX-512 copies of the voice loop are safe.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# Only Windows' own DLLs at run time: the C++ runtime, libgcc and
# winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
