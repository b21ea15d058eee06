# `cpack -G DEB` in the build tree makes a Debian package that lintian
# passes: stripped programs, compressed manual pages (doc/), a
# machine-readable copyright file and a Debian changelog.

# The project has no mail host of its own; one list in its name answers for
# the package, here and in the copyright file alike.
set(THREEPHASE_MAINTAINER "threephase developers <threephase-devel@googlegroups.com>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(THREEPHASE_DEBIAN_RELEASE 1)
set(THREEPHASE_PACKAGE_VERSION ${PROJECT_VERSION}-${THREEPHASE_DEBIAN_RELEASE})

find_program(GZIP_PROGRAM gzip REQUIRED)

# The copyright file carries the licence text of LICENSE, as its format
# wants it: indented by one blank, an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(THREEPHASE_LICENCE_TEXT " ${licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in packaging/copyright @ONLY)

# The newest changelog entry must be this version's, or the package would
# claim a history it does not have.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in packaging/changelog.Debian @ONLY)
file(STRINGS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^threephase \\(${THREEPHASE_PACKAGE_VERSION}\\) ")
  message(WARNING "packaging/changelog.Debian.in has no entry for ${THREEPHASE_PACKAGE_VERSION} yet")
endif()
execute_process(COMMAND ${GZIP_PROGRAM} -9nc changelog.Debian
                WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME threephase)

set(CPACK_PACKAGE_NAME threephase)
set(CPACK_PACKAGE_VENDOR "threephase developers")
set(CPACK_PACKAGE_CONTACT "${THREEPHASE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching calculator for unbalanced three-phase circuits")
# CPack puts the summary in front of the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "For a course on the theoretical foundations of electrical engineering: the
student enters a symmetrical three-phase source, the line and neutral wires
and a star-connected load whose phase A is loaded more or less than phases
B and C. The program solves the circuit for twelve load factors and pages
through tables of the load voltages, the line currents, the displacement
voltage of the load star point and the neutral current.
.
threephase is a full-screen, keyboard-driven program for an 80x25 text
screen in 16 colours with Russian texts, in the manner of DOS text-mode
programs. threephase-report writes the same results as text, CSV or JSON,
draws the curves and vector diagrams as SVG, PNG or PDF, and makes a
printable HTML report, also for a whole class's variants at once.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${THREEPHASE_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps works out the packages: terminfo (libtinfo) for the
# programs, which carry their C++ runtime, and the renderer's libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The class key's workbook library is opened by name, which dpkg-shlibdeps
# cannot see; the batch does without it, so a recommendation.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxlsxwriter4")
include(CPack)
