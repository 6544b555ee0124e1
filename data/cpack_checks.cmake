# Read by cpack before it makes a package: a Debian package's Depends come from dpkg-shlibdeps,
# and one made without it would install and then fail to start.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  find_program(ORMIDEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT ORMIDEX_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (Debian's dpkg-dev): scripts/setup.sh package installs it")
  endif()
endif()
