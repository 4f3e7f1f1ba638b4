# The Debian package: "cpack -G DEB" in a build folder makes corvane_<version>_amd64.deb
# from what "cmake --install" installs. Its dependencies are not written by hand:
# dpkg-shlibdeps reads them off the shared libraries the programs and the archiver link.

set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "back up and restore the data of desktop e-mail clients under Wine")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane backs up and restores identities, mail folders, address books, accounts,\n"
    "rules, signatures and more of desktop e-mail clients that run in a Wine prefix,\n"
    "one archive (.cvb) per client. It has a window with a wizard, a command line for\n"
    "unattended runs and a scheduler agent (wendle).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY corvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The two private libraries lie in the package itself; dpkg-shlibdeps is told where.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/corvane-${PROJECT_VERSION}-Linux/usr/${CORVANE_INSTALL_LIBDIR})
# The menu, the icon cache and the MIME database are refreshed by the desktop's own
# triggers, which watch the folders these files go to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")

set(CPACK_GENERATOR DEB)
include(CPack)
