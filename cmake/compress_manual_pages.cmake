# Run by CPack on its staging directory: compresses every installed manual page with
# `gzip -9n`, as Debian packages carry them (no name or time stamp in the header).
find_program(gzip_program gzip REQUIRED)
file(GLOB_RECURSE manual_pages LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER manual_pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
list(FILTER manual_pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS manual_pages)
  execute_process(COMMAND ${gzip_program} -9nf ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not compress the manual page ${page}")
  endif()
endforeach()
