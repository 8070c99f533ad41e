# SPDX-License-Identifier: MIT
# Checks a manual page with mandoc's lint mode and groff's warnings, whichever is
# installed, and that its title line names the project's version.
#   cmake -DMANUAL=page.1 -DVERSION=x.y.z -P lint_manual.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${MANUAL} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"price_correlation ${VERSION}\"")
  message(FATAL_ERROR "the title line of ${MANUAL} names no version ${VERSION}: ${title}")
endif()

find_program(mandoc NAMES mandoc)
find_program(groff NAMES groff)
if(NOT mandoc AND NOT groff)
  message("SKIPPED: neither mandoc nor groff is installed (Debian: apt-get install mandoc)")
  return()
endif()

# Both must be silent: any message, at any level down to style, is a fault.
if(mandoc)
  execute_process(COMMAND ${mandoc} -T lint ${MANUAL}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "mandoc -T lint (status ${status}):\n${out}")
  endif()
  message(STATUS "mandoc -T lint: clean")
endif()
if(groff)
  execute_process(COMMAND ${groff} -ww -z -man ${MANUAL}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "groff -ww -z -man (status ${status}):\n${out}")
  endif()
  message(STATUS "groff -ww -z -man: clean")
endif()
