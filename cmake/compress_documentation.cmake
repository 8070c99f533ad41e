# SPDX-License-Identifier: MIT
# Run by CPack on its staging directory: compresses every installed manual page, and
# the changelog under share/doc, with `gzip -9n`, as Debian packages carry them (no name
# or time stamp in the header, so the same text gives the same bytes).
find_program(gzip_program gzip REQUIRED)
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(documents ${installed})
list(FILTER documents INCLUDE REGEX "/man/man[1-9]/[^/]+$|/share/doc/[^/]+/changelog$")
list(FILTER documents EXCLUDE REGEX "\\.gz$")
foreach(document IN LISTS documents)
  execute_process(COMMAND ${gzip_program} -9nf ${document} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not compress ${document}")
  endif()
endforeach()
