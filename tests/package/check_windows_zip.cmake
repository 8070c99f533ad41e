# SPDX-License-Identifier: MIT
# Makes the Windows zip with CPack, unpacks it into a scratch directory as a user would,
# checks that it holds one folder with the tool, the rolling-window engine, the README,
# the licence and the manual pages as HTML, and that the packed tool, run in a folder
# holding the bundled example's pricesperday.txt, writes the example's results with
# Windows line ends, and the packed engine says its version.
#   cmake -DCPACK=cpack -DCONFIG=CPackConfig.cmake -DWORK=dir -DFOLDER=name -DTOOL=x.exe
#         -DENGINE=y.exe -DHTML=a.html;b.html|"" -DEMULATOR=wine|"" -DSOURCE=dir
#         -P check_windows_zip.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} -G ZIP --config ${CONFIG} -B ${WORK}/package
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G ZIP failed (status ${status}):\n${out}")
endif()
file(GLOB zips ${WORK}/package/*.zip)
if(NOT zips STREQUAL "${WORK}/package/${FOLDER}.zip")
  message(FATAL_ERROR "cpack made '${zips}', not ${FOLDER}.zip:\n${out}")
endif()

set(unpacked ${WORK}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar x ${zips} WORKING_DIRECTORY ${unpacked}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "unpacking ${zips} failed (status ${status}):\n${out}")
endif()

# Exactly these files, all in the one folder the zip unpacks to.
set(expected ${TOOL} ${ENGINE} LICENSE README.md ${HTML})
list(TRANSFORM expected PREPEND ${FOLDER}/)
list(SORT expected)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${unpacked} ${unpacked}/*)
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the zip holds\n  ${found}\nnot\n  ${expected}")
endif()
set(folder ${unpacked}/${FOLDER})
foreach(document IN ITEMS LICENSE README.md)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/${document}
    ${folder}/${document} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the packed ${document} differs from the project's")
  endif()
endforeach()
foreach(html IN LISTS HTML)
  string(REPLACE ".html" "" title ${html})
  string(TOUPPER ${title} title)
  file(READ ${folder}/${html} page)
  if(NOT page MATCHES "<title>${title}\\(1\\)</title>" OR NOT page MATCHES "DIAGNOSTICS")
    message(FATAL_ERROR "${html} is not the manual page as HTML")
  endif()
endforeach()

# The packed tool, started by its path from a folder that holds only the prices.
set(run ${WORK}/run)
file(MAKE_DIRECTORY ${run})
file(COPY ${SOURCE}/example/pricesperday.txt DESTINATION ${run})
execute_process(COMMAND ${EMULATOR} ${folder}/${TOOL} WORKING_DIRECTORY ${run}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "the packed tool exited ${status}, printing: ${out}")
endif()
foreach(result IN ITEMS cross.txt distance.txt)
  # The committed results end their lines with LF; on Windows every line ends CR LF.
  file(READ ${SOURCE}/example/${result} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${WORK}/expected/${result} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/expected/${result}
    ${run}/${result} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the packed tool wrote another ${result} than example/${result} "
      "with CR LF line ends")
  endif()
endforeach()
execute_process(COMMAND ${EMULATOR} ${folder}/${ENGINE} --version WORKING_DIRECTORY ${run}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^price_correlation_windows [0-9.]+\r?\n$")
  message(FATAL_ERROR "the packed engine exited ${status}, printing: ${out}")
endif()
message(STATUS "${FOLDER}.zip holds ${found}; its tool computes the example")
