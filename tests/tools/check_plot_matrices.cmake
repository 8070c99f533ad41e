# Runs tools/plot_matrices.sh on generated run directories and checks the picture it
# draws (a PNG of 1600 x 760 pixels) and its refusals.
#   cmake -DSCRIPT=tools/plot_matrices.sh -DSCRATCH=dir -P check_plot_matrices.cmake
cmake_minimum_required(VERSION 3.25)

find_program(bash NAMES bash)
find_program(gnuplot NAMES gnuplot)
if(NOT bash OR NOT gnuplot)
  message("SKIPPED: the picture needs bash and gnuplot (Debian: apt-get install gnuplot-nox)")
  return()
endif()

# Writes a 20 x 20 matrix as the tool does: each value followed by a tab. Sectors of five
# series, with series 3 nan throughout, as a price that never changes makes it, and one
# infinite cell.
function(write_matrix file diagonal inside outside odd_cell)
  set(text "")
  foreach(row RANGE 1 20)
    foreach(column RANGE 1 20)
      math(EXPR row_sector "(${row} - 1) / 5")
      math(EXPR column_sector "(${column} - 1) / 5")
      if(row EQUAL 3 OR column EQUAL 3)
        set(value nan)
      elseif(row EQUAL 8 AND column EQUAL 10)
        set(value ${odd_cell})
      elseif(row EQUAL column)
        set(value ${diagonal})
      elseif(row_sector EQUAL column_sector)
        set(value ${inside})
      else()
        set(value ${outside})
      endif()
      string(APPEND text "${value}\t")
    endforeach()
    string(APPEND text "\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# Runs the script; sets status, out and err in the caller.
function(plot run_directory picture)
  execute_process(COMMAND ${bash} ${SCRIPT} ${run_directory} ${picture}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
set(good ${SCRATCH}/good)
write_matrix(${good}/cross.txt 1 0.7 2.5e-005 -inf)
write_matrix(${good}/distance.txt 0 0.774597 1.22474 inf)

plot(${good} ${SCRATCH}/good.png)
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "plot_matrices.sh exited ${status}, printing: ${out}${err}")
endif()
if(NOT EXISTS ${SCRATCH}/good.png)
  message(FATAL_ERROR "plot_matrices.sh drew no picture")
endif()
# A PNG opens with its 8-byte signature and the IHDR chunk: width and height, 4 bytes
# each, big-endian, from byte 16.
file(READ ${SCRATCH}/good.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 8 width)
string(SUBSTRING "${header}" 40 8 height)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the picture is no PNG: it starts ${header}")
endif()
math(EXPR width "0x${width}")
math(EXPR height "0x${height}")
if(NOT width EQUAL 1600 OR NOT height EQUAL 760)
  message(FATAL_ERROR "the picture is ${width} x ${height}, not 1600 x 760")
endif()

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
message(STATUS "plot_matrices.sh drew a 1600 x 760 PNG and refused four broken matrices")
