# The Debian package: cpack -G DEB in a build directory (a build without
# the sanitizers for a real board; see docs/sysop-guide.md).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavel)
set(CPACK_PACKAGE_VERSION ${KAVEL_VERSION})
set(CPACK_PACKAGE_CONTACT "${KAVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAVEL_PACKAGE_MAINTAINER}")
# DEBEMAIL (and DEBFULLNAME) at packaging time win over the configured one.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_config.cmake)
# The synopsis; cpack puts it before the extended description below.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QWK offline-mail door for the GT Power BBS host")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The door builds QWK packets of new mail for a caller and posts the replies\nof REP packets into the host's message bases, on the host's own DOS files.\nWith the sysop's tools KVUSER, KVCONV and DIRFIX, and KVCALL, a logon\nfront end for telnet and SSH callers.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries (ncurses, libdeflate, the C++ runtime) from the programs
# themselves, libdeflate also by name as the ZIP stand-in's packer; the
# Linux tools behind the other stand-ins by name. jlha-utils packs LZH but
# brings a Java runtime, so it is only recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libdeflate0, unzip, lrzsz, arj, lhasa, adduser")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "jlha-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "multimail")
# The settings in /etc are the sysop's (kept on upgrades); postinst makes
# the user the telnet listener's front end runs as.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the installed files, never the build's archives or tests.
set(CPACK_STRIP_FILES ON)
include(CPack)
