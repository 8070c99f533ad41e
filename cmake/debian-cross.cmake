# SPDX-License-Identifier: MIT
# Cross compiling for another Debian architecture with Debian's cross compiler
# (g++-TRIPLET), every program linked statically and run under qemu-user, so that the
# tests run on this machine without the kernel's binfmt_misc registration.
#
# Set by the cross-* presets:
#   PRICE_CORRELATION_CROSS_TRIPLET       the GNU triplet, e.g. aarch64-linux-gnu
#   PRICE_CORRELATION_CROSS_PROCESSOR     CMAKE_SYSTEM_PROCESSOR, e.g. aarch64
#   PRICE_CORRELATION_CROSS_QEMU          qemu-user's program for it, e.g. qemu-aarch64
#   PRICE_CORRELATION_DEBIAN_ARCHITECTURE the Debian package's architecture, e.g. arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PRICE_CORRELATION_CROSS_PROCESSOR})
# try_compile projects read the toolchain file again, with these variables passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PRICE_CORRELATION_CROSS_TRIPLET
  PRICE_CORRELATION_CROSS_PROCESSOR PRICE_CORRELATION_CROSS_QEMU)

if(NOT PRICE_CORRELATION_CROSS_TRIPLET)
  message(FATAL_ERROR "PRICE_CORRELATION_CROSS_TRIPLET is not set (use a cross-* preset)")
endif()
set(triplet ${PRICE_CORRELATION_CROSS_TRIPLET})
find_program(PRICE_CORRELATION_CROSS_CXX ${triplet}-g++)
if(NOT PRICE_CORRELATION_CROSS_CXX)
  message(FATAL_ERROR "${triplet}-g++ not found (Debian: apt-get install g++-${triplet})")
endif()
set(CMAKE_CXX_COMPILER ${PRICE_CORRELATION_CROSS_CXX})

# Headers and libraries come from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is linked statically, so that none needs the target's shared libraries
# at run time: the tool by PRICE_CORRELATION_STATIC (a static PIE, as in the native
# release build), the test programs by tests/. (-static beside -static-pie would give a
# PIE with the start-up code of a fixed-address program, which crashes at once.)
set(PRICE_CORRELATION_STATIC ON CACHE BOOL "Link the tool statically" FORCE)
set(PRICE_CORRELATION_STATIC_TESTS ON)

# ctest starts every test program (and the test discovery) through qemu-user, and the
# end-to-end tests start the tool through it too.
find_program(PRICE_CORRELATION_QEMU ${PRICE_CORRELATION_CROSS_QEMU})
if(NOT PRICE_CORRELATION_QEMU)
  message(FATAL_ERROR
    "${PRICE_CORRELATION_CROSS_QEMU} not found (Debian: apt-get install qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PRICE_CORRELATION_QEMU})
