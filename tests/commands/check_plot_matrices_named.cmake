# SPDX-License-Identifier: MIT
# Runs commands/price_correlation_plot with --names and --cluster on a generated run directory:
# the named, clustered picture (a PNG of 1800 x 1000 pixels, the same bytes when drawn
# again), the named one, and the names files it refuses.
#   cmake -DSCRIPT=commands/price_correlation_plot -DSCRATCH=dir -P check_plot_matrices_named.cmake
cmake_minimum_required(VERSION 3.25)

find_program(gnuplot NAMES gnuplot)
if(NOT EXISTS /usr/bin/python3 OR NOT gnuplot)
  message("SKIPPED: the named and clustered pictures need /usr/bin/python3 and gnuplot "
    "(Debian: apt-get install python3 gnuplot-nox)")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/plot_matrices_support.cmake)

file(REMOVE_RECURSE ${SCRATCH})
set(run ${SCRATCH}/run)
write_run(${run})
# Names the axes must carry as they are: spaces, quotes, a backslash, a letter beyond
# ASCII, and a line ending in CR LF.
set(names "Oil 1\nOil \"2\"\nIt's 3\nA\\B 4\nÉnergie 5\n")
foreach(series RANGE 6 19)
  string(APPEND names "Series ${series}\n")
endforeach()
string(APPEND names "Last one\r\n")
file(WRITE ${SCRATCH}/names.txt "${names}")

plot(${run} ${SCRATCH}/clustered.png --names ${SCRATCH}/names.txt --cluster)
expect_picture(${SCRATCH}/clustered.png 1800 1000)
plot(${run} ${SCRATCH}/again.png --cluster --names ${SCRATCH}/names.txt)
expect_picture(${SCRATCH}/again.png 1800 1000)
file(SHA256 ${SCRATCH}/clustered.png first)
file(SHA256 ${SCRATCH}/again.png second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the clustered picture differs when drawn again")
endif()
plot(${run} ${SCRATCH}/named.png --names ${SCRATCH}/names.txt)
expect_picture(${SCRATCH}/named.png 1800 1000)

# A names file not of 20 non-empty lines: the message names the line, exit status 1,
# and no picture; every other case with --cluster too.
string(REPLACE "Last one\r\n" "" nineteen "${names}")
string(REPLACE "It's 3\n" "\n" empty_line "${names}")
string(REPLACE "It's 3\n" " \t \n" blank_line "${names}")
set(cases
  "19 lines" "${nineteen}" "line 20 is missing"
  "21 lines" "${names}Extra\n" "line 21 is one too many"
  "an empty line" "${empty_line}" "line 3 is empty"
  "a line of white space" "${blank_line}" "line 3 is empty"
  "an empty line after the twentieth" "${names}\n" "line 21 is one too many")
set(number 0)
while(cases)
  list(POP_FRONT cases why text expected)
  math(EXPR number "${number} + 1")
  set(file ${SCRATCH}/names-${number}.txt)
  file(WRITE ${file} "${text}")
  set(options --names ${file})
  math(EXPR odd "${number} % 2")
  if(odd)
    list(APPEND options --cluster)
  endif()
  plot(${run} ${SCRATCH}/refused.png ${options})
  set(message "price_correlation_plot: ${file}: ${expected}; each of the 20 lines names a series\n")
  if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL message)
    message(FATAL_ERROR "${why} (${options}): exit status ${status}, printing: ${out}${err}")
  endif()
  if(EXISTS ${SCRATCH}/refused.png)
    message(FATAL_ERROR "${why} (${options}): a picture was drawn all the same")
  endif()
endwhile()
message(STATUS "price_correlation_plot drew the named and the clustered picture and refused "
  "five names files")
