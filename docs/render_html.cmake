# SPDX-License-Identifier: MIT
# Writes the manual page as one HTML file (mandoc's own style sheet inside it).
#   cmake -DMANDOC=mandoc -DMANUAL=page.1 -DHTML=page.html -P render_html.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${MANDOC} -T html ${MANUAL} OUTPUT_FILE ${HTML}.part
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE ${HTML}.part)
  message(FATAL_ERROR "mandoc -T html ${MANUAL} failed (status ${status}):\n${errors}")
endif()
# Renamed only when complete, so a failed run leaves no page that looks finished.
file(RENAME ${HTML}.part ${HTML})
