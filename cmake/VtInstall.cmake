# Install rules and the Debian package. `cmake --install BUILD --prefix /usr` lays the
# suite out as the programs find it (platform/runtime/program_files.h):
#   bin/vantor, bin/rundown
#   lib/vantor/      the platform library, the modules (<GROUP>.so, <GROUP>.EXE) and
#                    the child programs (FPUMILL.EXE, ALURN.EXE, ...); under /usr on
#                    Debian lib/<multiarch>/vantor/
#   share/doc/vantor/  copyright, changelog.gz, the result file's JSON Schema
#   share/vantor/    VOXSTR.LNG, de/VOXSTR.LNG, profiles/*.toml
#   share/man/man1/, share/bash-completion/completions/
# The fonts are compiled into the platform library; they need no file of their own.
install(TARGETS vantor rundown RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(vt_modules GLOBAL PROPERTY VT_INSTALLED_PROGRAMS)
install(TARGETS vtplatform fpumill alurn alur64 alupn alup64 ${vt_modules}
        LIBRARY DESTINATION ${VT_INSTALL_PKGLIBDIR} RUNTIME DESTINATION ${VT_INSTALL_PKGLIBDIR})
install(FILES ${VT_BIN_DIR}/VOXSTR.LNG DESTINATION ${VT_INSTALL_PKGDATADIR})
install(FILES ${VT_BIN_DIR}/de/VOXSTR.LNG DESTINATION ${VT_INSTALL_PKGDATADIR}/de)

# The package's changelog names the project's version; compressed without a time stamp.
file(STRINGS ${PROJECT_SOURCE_DIR}/deploy/debian/changelog vt_changelog_head LIMIT_COUNT 1)
if(NOT vt_changelog_head MATCHES "^vantor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "deploy/debian/changelog does not begin with version ${PROJECT_VERSION}: ${vt_changelog_head}")
endif()
set(vt_changelog ${CMAKE_BINARY_DIR}/deploy/changelog.gz)
add_custom_command(OUTPUT ${vt_changelog}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/deploy/debian/changelog > ${vt_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/deploy/debian/changelog)
add_custom_target(package_changelog ALL DEPENDS ${vt_changelog})
set(vt_docdir ${CMAKE_INSTALL_DATADIR}/doc/vantor)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/debian/copyright ${vt_changelog}
              ${PROJECT_SOURCE_DIR}/docs/result-file.schema.json
        DESTINATION ${vt_docdir})

# cpack -G DEB (scripts/build-deb.sh): vantor_<version>_<arch>.deb. dpkg-shlibdeps finds
# the libraries the programs need; the platform library is the package's own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VT_PACKAGE_CONTACT "Zavuruveru Series developers <vantor@zavuruveru.invalid>"
    CACHE STRING "The package's maintainer: name <address>")
set(CPACK_PACKAGE_CONTACT "${VT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zavuruveru Series PC test programs on a virtual PC")
set(CPACK_PACKAGE_DESCRIPTION "The test modules of a PC benchmark suite, their child programs, the battery
rundown program and the vantor shell that drives them, running on a virtual PC
that stands in for DOS, the BIOS and the hardware of period machines.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VT_BIN_DIR})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, man-db")
set(CPACK_STRIP_FILES ON)
include(CPack)
