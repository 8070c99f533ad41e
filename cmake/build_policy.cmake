# SPDX-License-Identifier: MIT
# Compiler settings for the project's own targets only; GoogleTest and other
# third-party code never link these.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_library(price_correlation_options INTERFACE)
# Every printed digit depends on the exact order of double operations: no
# contraction of a*b+c into one fused instruction, no value-changing
# optimisations, and the default instruction set (no -march here).
target_compile_options(price_correlation_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off -fno-fast-math>
  $<$<CXX_COMPILER_ID:MSVC>:/fp:precise>)
# 32-bit x86 compilers default to x87 arithmetic, whose 80-bit intermediates round twice;
# SSE2 rounds each operation once to double, as every other processor does. Every x86
# processor of the last two decades has SSE2.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86|x86_64|AMD64)$")
  target_compile_options(price_correlation_options INTERFACE -msse2 -mfpmath=sse)
endif()

add_library(price_correlation_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(price_correlation_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wdouble-promotion -Wnull-dereference -Wformat=2
    -Wimplicit-fallthrough
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wduplicated-branches -Wlogical-op>
    $<$<BOOL:${PRICE_CORRELATION_WARNINGS_AS_ERRORS}>:-Werror>)
elseif(MSVC)
  target_compile_options(price_correlation_warnings INTERFACE /W4
    $<$<BOOL:${PRICE_CORRELATION_WARNINGS_AS_ERRORS}>:/WX>)
endif()

# Links the build policy into one of the project's own targets.
function(price_correlation_policy target)
  target_link_libraries(${target} PRIVATE price_correlation_options price_correlation_warnings)
endfunction()
