# SPDX-License-Identifier: MIT
# Helpers of the picture command's checks: run directories as the tool writes them, the
# command's run, and the size of the PNG it draws.

# Writes a 20 x 20 matrix as the tool does: each value followed by a tab. Sectors of five
# series, with series 3 nan throughout, as a price that never changes makes it, and one
# infinite pair of cells (8 with 10 and 10 with 8): the matrix is symmetric, as the
# tool's are.
function(write_matrix file diagonal inside outside odd_cell)
  set(text "")
  foreach(row RANGE 1 20)
    foreach(column RANGE 1 20)
      math(EXPR row_sector "(${row} - 1) / 5")
      math(EXPR column_sector "(${column} - 1) / 5")
      if(row EQUAL 3 OR column EQUAL 3)
        set(value nan)
      elseif((row EQUAL 8 AND column EQUAL 10) OR (row EQUAL 10 AND column EQUAL 8))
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

# A run directory holding both matrices.
function(write_run directory)
  write_matrix(${directory}/cross.txt 1 0.7 2.5e-005 -inf)
  write_matrix(${directory}/distance.txt 0 0.774597 1.22474 inf)
endfunction()

# Runs the command itself (it starts with #!/usr/bin/python3) with the options given
# after the two paths; sets status, out and err in the caller.
function(plot run_directory picture)
  execute_process(COMMAND ${SCRIPT} ${ARGN} ${run_directory} ${picture}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Fails unless the command succeeded, saying only where the picture went, and drew a PNG
# of width x height pixels.
function(expect_picture picture width height)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "written: ${picture}\n" OR NOT err STREQUAL "")
    message(FATAL_ERROR "price_correlation_plot exited ${status}, printing: ${out}${err}")
  endif()
  if(NOT EXISTS ${picture})
    message(FATAL_ERROR "price_correlation_plot drew no picture")
  endif()
  # A PNG opens with its 8-byte signature and the IHDR chunk: width and height, 4 bytes
  # each, big-endian, from byte 16.
  file(READ ${picture} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 drawn_width)
  string(SUBSTRING "${header}" 40 8 drawn_height)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${picture} is no PNG: it starts ${header}")
  endif()
  math(EXPR drawn_width "0x${drawn_width}")
  math(EXPR drawn_height "0x${drawn_height}")
  if(NOT drawn_width EQUAL width OR NOT drawn_height EQUAL height)
    message(FATAL_ERROR
      "${picture} is ${drawn_width} x ${drawn_height}, not ${width} x ${height}")
  endif()
endfunction()
