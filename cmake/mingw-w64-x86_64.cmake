# SPDX-License-Identifier: MIT
# Cross compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads flavour);
# the built programs, tests included, run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRICE_CORRELATION_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PRICE_CORRELATION_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRICE_CORRELATION_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${PRICE_CORRELATION_MINGW_TARGET}-windres)

# Headers and libraries come from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PRICE_CORRELATION_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest starts every test program (and the test discovery) through Wine.
find_program(PRICE_CORRELATION_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PRICE_CORRELATION_WINE})
