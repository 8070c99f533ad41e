# SPDX-License-Identifier: MIT
# Installation of the tool under GNU directories, and its packages through CPack (not
# part of the default build): in a build directory, `cpack -G DEB` on Linux makes the
# two Debian packages, `cpack -G ZIP` on Windows the zip for Windows users.
#
# A plain install holds two components: `tool`, the static tool, the rolling-window
# engine and their manual pages,
# and `commands`, the companion commands (commands/) with their shared package and pages.
# Each Debian package is one of them plus its Debian files: price-correlation, which
# needs nothing, and price-correlation-tools, which needs python3 and the tool.
include(GNUInstallDirs)

install(TARGETS price_correlation price_correlation_windows RUNTIME
  DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

# Files only a package carries are installed as components left out of a plain
# `cmake --install`; each package names the components it holds.
set(PRICE_CORRELATION_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
if(WIN32)
  # The zip unpacks to one folder holding the two .exe, the README, the licence and the
  # manual pages as HTML (installed by docs/), side by side.
  install(TARGETS price_correlation price_correlation_windows RUNTIME DESTINATION .
    COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES README.md LICENSE DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};windows_zip;/")
  set(CPACK_PACKAGE_FILE_NAME price-correlation-${PROJECT_VERSION}-win64)
else()
  # Debian wants the copyright and the changelog in /usr/share/doc/PACKAGE of each
  # package (the changelog gzipped, like the manual pages, by the pre-build script below).
  set(debian_docs ${PRICE_CORRELATION_PACKAGING_DIR}/debian/copyright
    ${PRICE_CORRELATION_PACKAGING_DIR}/debian/changelog)
  install(FILES ${debian_docs} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/price-correlation
    COMPONENT tool_debian EXCLUDE_FROM_ALL)
  install(FILES ${debian_docs}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/price-correlation-tools
    COMPONENT commands_debian EXCLUDE_FROM_ALL)
  # The override explains why a static PIE has no NEEDED entries; a dynamically
  # linked tool, or a static one that is not a PIE, does not need it.
  if(PRICE_CORRELATION_STATIC AND PRICE_CORRELATION_HAS_STATIC_PIE)
    install(FILES ${PRICE_CORRELATION_PACKAGING_DIR}/debian/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
      RENAME price-correlation COMPONENT tool_debian EXCLUDE_FROM_ALL)
  endif()

  # One package per group: a plain install's component and its Debian files.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL tool tool_debian commands commands_debian)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENT_TOOL_GROUP tool)
  set(CPACK_COMPONENT_TOOL_DEBIAN_GROUP tool)
  set(CPACK_COMPONENT_COMMANDS_GROUP commands)
  set(CPACK_COMPONENT_COMMANDS_DEBIAN_GROUP commands)
endif()

set(PRICE_CORRELATION_PACKAGE_CONTACT
  "price_correlation maintainers <maintainers@price-correlation.invalid>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PRICE_CORRELATION_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "correlations and distances of the log returns of 20 price series")
set(CPACK_PACKAGE_DESCRIPTION
  "price_correlation reads 253 consecutive daily prices of 20 series from
pricesperday.txt in the current directory, turns each series into its 252 daily
log returns and writes the 20 x 20 Pearson correlation matrix of the returns to
cross.txt and the correlation distances sqrt(2 (1 - rho)) to distance.txt, as
tab-separated text. Its results are exact to the bit: the same input gives the
same bytes on every run.")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
endif()
set(CPACK_STRIP_FILES ON)

# Debian names allow no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME price-correlation)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME price-correlation)
set(CPACK_DEBIAN_COMMANDS_PACKAGE_NAME price-correlation-tools)
# A cross build's package is for the processor it was built for, not this machine's.
if(PRICE_CORRELATION_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PRICE_CORRELATION_DEBIAN_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime dependencies, as dpkg-shlibdeps finds them in the binary;
# a statically linked binary simply gets none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The commands are scripts: the same package serves every processor. They run under
# Debian's python3, whose numpy (the spectrum) and networkx (the planarity test) the
# structure and the report need, and Graphviz lays out the tree for the report and the
# tree picture; the pictures need gnuplot, which a user may do without.
set(CPACK_DEBIAN_COMMANDS_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_COMMANDS_PACKAGE_DEPENDS
  "python3, python3-numpy, python3-networkx, graphviz, price-correlation (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_COMMANDS_PACKAGE_RECOMMENDS gnuplot-nox)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_COMMANDS_DESCRIPTION
  "The commands around price_correlation. price_correlation_import makes
pricesperday.txt, names.txt and dates.txt from CSV files of daily prices,
as quote sites, data APIs, spreadsheets and data frames write them, taking
the last 253 days on which all 20 series have a price.
price_correlation_plot draws the correlation and distance matrices of a run
as heatmaps, the series named and ordered by an average-linkage clustering,
and the minimum spanning tree. price_correlation_analyze writes the spanning
tree, its ultrametric, the planar maximally filtered graph and the spectrum
against random-matrix noise. price_correlation_report puts all of it into
one self-contained HTML file.")

# Debian ships manual pages and changelogs compressed; a plain `cmake --install` leaves
# the page as it is.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_documentation.cmake)

# A static tool carries code of the C library and of GCC's C++ and support libraries;
# Debian names their source packages in Built-Using. The archives are the ones this
# compiler links; the post-build script asks dpkg which packages and versions hold them
# when the package is made.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND PRICE_CORRELATION_STATIC)
  set(CPACK_PRICE_CORRELATION_STATIC_ARCHIVES "")
  foreach(archive IN ITEMS libc.a libm.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
      file(REAL_PATH "${path}" path)
      list(APPEND CPACK_PRICE_CORRELATION_STATIC_ARCHIVES "${path}")
    endif()
  endforeach()
  set(CPACK_PRICE_CORRELATION_STATIC_PACKAGE price-correlation)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/add_built_using.cmake)
endif()

include(CPack)
