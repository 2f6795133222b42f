# The Debian package: `make deb`, or `cpack -G DEB` in the build folder. Every version in it is
# the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumo)
set(CPACK_PACKAGE_VENDOR "Vellumo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vellumo <support@vellumo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "erase unwanted things from photos")
set(CPACK_PACKAGE_DESCRIPTION
  "Vellumo erases unwanted things from photos: objects and blemishes painted with a brush,
wires and other lines traced with one guide stroke, and whole objects picked with one
rough stroke. Repairs run on a crop around the marks with PatchMatch completion (or
optional learned inpainting networks); the edit history survives restarts.

vellumo-cli does the same work without a window, for scripts: single repairs, line
removal, smart mark, and batches of photos with their masks on all cores.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vellumo.app")
# The libraries the programs link are found by dpkg-shlibdeps; what Qt loads at run time as a
# plug-in is not: the WebP and TIFF readers that the desktop entry's types promise (JPEG, PNG,
# BMP and the X11 window system come with libqt6gui6). OpenCV's matrix products are 18 times
# faster on OpenBLAS than on the reference BLAS that apt would choose otherwise.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libopenblas0-pthread")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL_IN_ONE_PACKAGE ON)
include(CPack)
