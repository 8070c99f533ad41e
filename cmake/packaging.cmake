# Installation of the tool under GNU directories, and its Debian package through CPack
# (`cpack -G DEB` in a build directory; not part of the default build).
include(GNUInstallDirs)

install(TARGETS price_correlation RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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
endif()
set(CPACK_STRIP_FILES ON)

# Debian names allow no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME price-correlation)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime dependencies, as dpkg-shlibdeps finds them in the binary;
# a statically linked binary simply gets none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships manual pages compressed; a plain `cmake --install` leaves them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_manual_pages.cmake)

include(CPack)
