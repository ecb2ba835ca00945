# Read by cpack: the package's library dependencies, from dpkg-shlibdeps on
# the one executable (CPack's own search would run `file` on every installed
# file), and Node.js 18 or newer for the sidecar: Debian 12 and Ubuntu 24.04
# ship 18 in their own archives.
set(work "${CPACK_PACKAGE_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(TOUCH "${work}/debian/control")
execute_process(
  COMMAND dpkg-shlibdeps -O "${CPACK_QUENVAR_EXECUTABLE}"
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE shlibdeps
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_QUENVAR_EXECUTABLE}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs (>= 18), ${CMAKE_MATCH_1}")
