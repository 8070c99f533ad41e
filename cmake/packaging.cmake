# SPDX-License-Identifier: MIT
# Installation of the tool under GNU directories, and its packages through CPack (not
# part of the default build): in a build directory, `cpack -G DEB` on Linux makes the
# Debian package, `cpack -G ZIP` on Windows the zip for Windows users.
include(GNUInstallDirs)

install(TARGETS price_correlation RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files only a package carries are installed as components left out of a plain
# `cmake --install`; each package names the components it holds.
set(PRICE_CORRELATION_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
if(WIN32)
  # The zip unpacks to one folder holding the .exe, the README, the licence and the
  # manual page as HTML (installed by docs/), side by side.
  install(TARGETS price_correlation RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES README.md LICENSE DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};windows_zip;/")
  set(CPACK_PACKAGE_FILE_NAME price-correlation-${PROJECT_VERSION}-win64)
else()
  # Debian wants the copyright and the changelog in /usr/share/doc/PACKAGE (the
  # changelog gzipped, like the manual pages, by the pre-build script below).
  set(debian_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/price-correlation)
  install(FILES ${PRICE_CORRELATION_PACKAGING_DIR}/debian/copyright
    ${PRICE_CORRELATION_PACKAGING_DIR}/debian/changelog
    DESTINATION ${debian_doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
  # The override explains why a static PIE has no NEEDED entries; a dynamically
  # linked tool, or a static one that is not a PIE, does not need it.
  if(PRICE_CORRELATION_STATIC AND PRICE_CORRELATION_HAS_STATIC_PIE)
    install(FILES ${PRICE_CORRELATION_PACKAGING_DIR}/debian/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
      RENAME price-correlation COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
  # The whole install (every component a plain install holds) and the Debian files.
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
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
# Debian ships manual pages and changelogs compressed; a plain `cmake --install` leaves
# the page as it is.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_documentation.cmake)

include(CPack)
