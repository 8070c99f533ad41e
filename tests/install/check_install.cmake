# SPDX-License-Identifier: MIT
# Installs a build tree into an empty prefix and checks what lands there: the manual
# pages, the commands, their shared package and helper as written, a tool that still
# computes the bundled example's results, and the README's walk-through with the
# installed commands: the importer turns example/prices.csv into the example's price
# file, names and dates, the structure is the example's, the report is written, and the
# picture command finds its package (where gnuplot is).
#   cmake -DBUILD=dir -DCONFIG=cfg -DPREFIX=dir -DTOOL=bin/x -DENGINE=bin/y -DCOMMANDS=bin/a;...
#         -DMANUALS=share/man/man1/x.1;... -DHELPERS=share/x/y;... -DPACKAGE=share/x/p
#         -DSOURCE=dir -P check_install.cmake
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

foreach(installed IN LISTS TOOL ENGINE COMMANDS MANUALS HELPERS)
  if(NOT EXISTS ${PREFIX}/${installed})
    file(GLOB_RECURSE found RELATIVE ${PREFIX} ${PREFIX}/*)
    message(FATAL_ERROR "${installed} is not installed; the prefix holds: ${found}")
  endif()
endforeach()

# Installed files are the source tree's, byte for byte.
set(sources "")
foreach(manual IN LISTS MANUALS)
  get_filename_component(name ${manual} NAME)
  list(APPEND sources docs/${name})
endforeach()
foreach(helper IN LISTS HELPERS)
  get_filename_component(name ${helper} NAME)
  list(APPEND sources commands/plot/${name})
endforeach()
foreach(command IN LISTS COMMANDS)
  get_filename_component(name ${command} NAME)
  list(APPEND sources commands/${name})
endforeach()
# The shared package: every file of it that is installed at all (no byte code).
set(package_files "")
if(PACKAGE)
  file(GLOB_RECURSE package_sources RELATIVE ${SOURCE}/commands/price_correlation_tools
    ${SOURCE}/commands/price_correlation_tools/*.py ${SOURCE}/commands/price_correlation_tools/*.gp
    ${SOURCE}/commands/price_correlation_tools/*.html ${SOURCE}/commands/price_correlation_tools/*.css
    ${SOURCE}/commands/price_correlation_tools/*.js)
  list(FILTER package_sources EXCLUDE REGEX "__pycache__")
  foreach(name IN LISTS package_sources)
    list(APPEND package_files ${PACKAGE}/${name})
    list(APPEND sources commands/price_correlation_tools/${name})
  endforeach()
endif()
set(installed_files ${MANUALS} ${HELPERS} ${COMMANDS} ${package_files})
foreach(installed source IN ZIP_LISTS installed_files sources)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/${source}
    ${PREFIX}/${installed} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed ${installed} differs from ${source}")
  endif()
endforeach()

# Runs a command in a directory; fails unless it exits 0 and prints nothing but what
# `expected` matches.
function(run_quietly directory expected)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${directory}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^${expected}$" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${ARGN} exited ${status}, printing: ${out}${err}")
  endif()
endfunction()

# The installed tool, not the one in the build tree, computes the example.
set(example ${SOURCE}/example)
set(run ${PREFIX}/example_run)
file(MAKE_DIRECTORY ${run})
file(COPY ${example}/pricesperday.txt DESTINATION ${run})
# Fails unless each named file in `directory` is its namesake in example/; `writer` names
# the installed program that wrote it.
function(expect_example_files directory writer)
  foreach(result IN LISTS ARGN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${example}/${result}
      ${directory}/${result} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the installed ${writer} wrote another ${result} than example/${result}")
    endif()
  endforeach()
endfunction()

run_quietly(${run} "" ${PREFIX}/${TOOL})
expect_example_files(${run} tool cross.txt distance.txt)

# The installed engine, on the example as a history of its 253 dates, writes the same
# matrices and the example's dates.
set(engine_run ${PREFIX}/example_history)
file(MAKE_DIRECTORY ${engine_run})
file(STRINGS ${example}/names.txt names)
file(STRINGS ${example}/dates.txt dates)
file(STRINGS ${example}/pricesperday.txt days)
list(JOIN names "\t" header)
set(history "date\t${header}\n")
foreach(date day IN ZIP_LISTS dates days)
  set(history "${history}${date}\t${day}\n")
endforeach()
file(WRITE ${engine_run}/history.txt "${history}")
run_quietly(${engine_run} "" ${PREFIX}/${ENGINE})
expect_example_files(${engine_run} engine cross.txt distance.txt dates.txt)

# The README's walk-through with the installed commands: import, run, draw.
if(NOT COMMANDS)
  message(STATUS "installed ${TOOL} and ${MANUALS} under ${PREFIX}")
  return()
endif()
list(GET COMMANDS 0 import)
list(GET COMMANDS 1 plot)
list(GET COMMANDS 2 analyze)
list(GET COMMANDS 3 report)
set(own ${PREFIX}/own_data)
file(MAKE_DIRECTORY ${own})
# The commands' own interpreter, Debian's, where there is one.
find_program(python3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT python3)
  find_program(python3 NAMES python3)
endif()
if(NOT python3)
  message(STATUS "python3 not found: the installed commands are installed but not run")
else()
  run_quietly(${own} "253 days from [^\n]* written\n" ${PREFIX}/${import} ${example}/prices.csv)
  expect_example_files(${own} importer pricesperday.txt names.txt dates.txt)
  run_quietly(${own} "" ${PREFIX}/${TOOL})
  execute_process(COMMAND ${python3} -c "import numpy, networkx" RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(STATUS "numpy or networkx is missing: the installed structure and report are not run")
    return()
  endif()
  run_quietly(${own} "mean correlation: [^\n]*\nmarket mode: [^\n]*\ntree: [^\n]*\nwritten: [^\n]*\n"
    ${PREFIX}/${analyze})
  expect_example_files(${own} analyze tree.txt ultrametric.txt pmfg.txt spectrum.txt order.txt)
  execute_process(COMMAND ${PREFIX}/${report} WORKING_DIRECTORY ${own}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS ${own}/report.html OR NOT err STREQUAL "")
    message(FATAL_ERROR "the installed ${report} exited ${status}, printing: ${out}${err}")
  endif()
  find_program(gnuplot NAMES gnuplot)
  if(gnuplot)
    run_quietly(${own} "written: clustered.png\n" ${PREFIX}/${plot} --names names.txt --cluster . clustered.png)
    if(NOT EXISTS ${own}/clustered.png)
      message(FATAL_ERROR "the installed ${plot} drew no picture")
    endif()
  endif()
endif()
message(STATUS "installed ${TOOL}, ${COMMANDS}, their manuals and helpers under ${PREFIX}")
