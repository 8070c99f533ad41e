# SPDX-License-Identifier: MIT
# Optional clang-tidy run over the project's own sources as they are compiled; the
# checks are chosen in .clang-tidy at the root of the tree.
option(PRICE_CORRELATION_CLANG_TIDY "Run clang-tidy on every source of the project as it compiles" OFF)

if(PRICE_CORRELATION_CLANG_TIDY)
  find_program(PRICE_CORRELATION_CLANG_TIDY_EXE NAMES clang-tidy-14 clang-tidy REQUIRED)
  # Every finding fails the build. The compile commands are GCC's: clang does not know
  # a few of its warning options, which is no finding about the code.
  set(CMAKE_CXX_CLANG_TIDY ${PRICE_CORRELATION_CLANG_TIDY_EXE} --warnings-as-errors=*
    --extra-arg=-Wno-unknown-warning-option)
endif()
