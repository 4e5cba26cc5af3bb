# The Debian package (cpack -G DEB in a build tree): what `cmake --install`
# installs, under /usr. dpkg-shlibdeps finds the libraries the executables
# link; Qt's platform plugins, which the viewer loads at run time to open its
# window, are named explicitly.
set(CPACK_PACKAGE_NAME tr4viewer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tr4viewer")
set(CPACK_PACKAGE_CONTACT "tr4viewer maintainers <tr4viewer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer for the meshes of Tomb Raider 4 level files")
set(CPACK_PACKAGE_DESCRIPTION
    "tr4viewer lists the meshes of a Tomb Raider 4 level (.tr4) and shows them textured and spinning; tr4mesh lists and renders them from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Their triggers register the file type and the desktop entry on install.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
