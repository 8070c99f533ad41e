# SPDX-License-Identifier: MIT
# Run by CPack after it made the Debian packages: adds a Built-Using field to the static
# tool's package, naming the source packages and exact versions of the static archives
# it was linked with (the C library; GCC's C++ and support libraries), as dpkg reports
# them now. CPack has no such field, so the package is unpacked, given it and rebuilt.
#   CPACK_PRICE_CORRELATION_STATIC_ARCHIVES: the archives the compiler links
#   CPACK_PRICE_CORRELATION_STATIC_PACKAGE: the name of the package that holds the tool
find_program(dpkg_query dpkg-query REQUIRED)
find_program(dpkg_deb dpkg-deb REQUIRED)

set(sources "")
foreach(archive IN LISTS CPACK_PRICE_CORRELATION_STATIC_ARCHIVES)
  execute_process(COMMAND ${dpkg_query} --search ${archive}
    RESULT_VARIABLE status OUTPUT_VARIABLE owner ERROR_VARIABLE error)
  # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a"
  if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+(:[^:, ]+)?): ")
    message(FATAL_ERROR "dpkg knows no package that holds ${archive}: ${error}")
  endif()
  execute_process(COMMAND ${dpkg_query} --show
    "--showformat=\${source:Package} (= \${source:Version})" ${CMAKE_MATCH_1}
    RESULT_VARIABLE status OUTPUT_VARIABLE source ERROR_VARIABLE error)
  if(NOT status EQUAL 0 OR source STREQUAL "")
    message(FATAL_ERROR "dpkg names no source of ${CMAKE_MATCH_1}: ${error}")
  endif()
  list(APPEND sources "${source}")
endforeach()
if(sources STREQUAL "")
  message(FATAL_ERROR "no static archive of the C and C++ runtimes was found to name")
endif()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(JOIN sources ", " built_using)

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${deb} NAME)
  if(NOT name MATCHES "^${CPACK_PRICE_CORRELATION_STATIC_PACKAGE}_.*\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${dpkg_deb} --raw-extract ${deb} ${tree} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not unpack ${deb}")
  endif()
  # The field goes before the Description, which closes the control file.
  file(READ ${tree}/DEBIAN/control control)
  string(REPLACE "\nDescription:" "\nBuilt-Using: ${built_using}\nDescription:" control
    "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND ${dpkg_deb} --root-owner-group --build ${tree} ${deb}
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not rebuild ${deb}")
  endif()
  file(REMOVE_RECURSE ${tree})
  message(STATUS "${name}: Built-Using: ${built_using}")
endforeach()
