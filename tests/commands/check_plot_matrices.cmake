# SPDX-License-Identifier: MIT
# Runs commands/price_correlation_plot on generated run directories and checks the picture it
# draws (a PNG of 1600 x 760 pixels) and its refusals.
#   cmake -DSCRIPT=commands/price_correlation_plot -DSCRATCH=dir -P check_plot_matrices.cmake
cmake_minimum_required(VERSION 3.25)

find_program(gnuplot NAMES gnuplot)
if(NOT EXISTS /usr/bin/python3 OR NOT gnuplot)
  message("SKIPPED: the picture needs /usr/bin/python3 and gnuplot "
    "(Debian: apt-get install python3 gnuplot-nox)")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/plot_matrices_support.cmake)

file(REMOVE_RECURSE ${SCRATCH})
set(good ${SCRATCH}/good)
write_run(${good})
plot(${good} ${SCRATCH}/good.png)
expect_picture(${SCRATCH}/good.png 1600 760)

# A matrix the tool cannot have written: a message naming the place, and no picture.
# `line` is line 4 of the good distance.txt, without its line end; `change` makes it
# broken, or "drop-last-line" drops line 20 instead.
file(STRINGS ${good}/distance.txt good_lines)
function(check_refusal name change expected)
  set(broken ${SCRATCH}/${name})
  file(COPY ${good}/cross.txt DESTINATION ${broken})
  set(lines ${good_lines})
  if(change STREQUAL "drop-last-line")
    list(REMOVE_AT lines 19)
  else()
    list(GET lines 3 line)
    string(REPLACE "\t" ";" values "${line}")
    cmake_language(EVAL CODE "${change}")
    list(JOIN values "\t" line)
    list(REMOVE_AT lines 3)
    list(INSERT lines 3 "${line}")
  endif()
  list(JOIN lines "\n" text)
  file(WRITE ${broken}/distance.txt "${text}\n")

  plot(${broken} ${broken}.png)
  string(REPLACE "." "\\." pattern "distance.txt: ${expected}\n$")
  if(status EQUAL 0 OR NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: exit status ${status}, message: ${err}")
  endif()
  if(EXISTS ${broken}.png)
    message(FATAL_ERROR "${name}: a picture was drawn all the same")
  endif()
endfunction()

# `values` holds the line's 20 values and the empty field after the last tab.
check_refusal(missing_last_tab "list(REMOVE_AT values 20)"
  "line 4 is not 20 values each followed by a tab")
check_refusal(twenty_first_value "list(INSERT values 20 1)"
  "line 4 is not 20 values each followed by a tab")
check_refusal(word_for_a_number "list(REMOVE_AT values 6)\nlist(INSERT values 6 n/a)"
  "line 4, value 7: 'n/a' is not a number")
check_refusal(missing_line drop-last-line "holds 19 lines\; 20 are needed")
message(STATUS "price_correlation_plot drew a 1600 x 760 PNG and refused four broken matrices")
