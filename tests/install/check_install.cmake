# SPDX-License-Identifier: MIT
# Installs a build tree into an empty prefix and checks what lands there: the manual page
# as written, and a tool that still computes the bundled example's results.
#   cmake -DBUILD=dir -DCONFIG=cfg -DPREFIX=dir -DTOOL=bin/x -DMANUAL=share/man/man1/x.1
#         -DMANUAL_SOURCE=x.1 -DEXAMPLE=dir -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
set(config_option "")
if(CONFIG)
  set(config_option --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} ${config_option}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (status ${status}):\n${out}")
endif()

foreach(installed IN ITEMS ${TOOL} ${MANUAL})
  if(NOT EXISTS ${PREFIX}/${installed})
    file(GLOB_RECURSE found RELATIVE ${PREFIX} ${PREFIX}/*)
    message(FATAL_ERROR "${installed} is not installed; the prefix holds: ${found}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MANUAL_SOURCE} ${PREFIX}/${MANUAL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed ${MANUAL} differs from ${MANUAL_SOURCE}")
endif()

# The installed tool, not the one in the build tree, computes the example.
set(run ${PREFIX}/example_run)
file(MAKE_DIRECTORY ${run})
file(COPY ${EXAMPLE}/pricesperday.txt DESTINATION ${run})
execute_process(COMMAND ${PREFIX}/${TOOL} WORKING_DIRECTORY ${run}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "the installed tool exited ${status}, printing: ${out}")
endif()
foreach(result IN ITEMS cross.txt distance.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXAMPLE}/${result} ${run}/${result}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed tool wrote another ${result} than example/${result}")
  endif()
endforeach()
message(STATUS "installed ${TOOL} and ${MANUAL} under ${PREFIX}")
