# The Debian package of the Linux programs: `cpack -G DEB` in a build folder makes
# pairvex_<version>_<arch>.deb with the desktop program, pairvex-cli, the desktop entry and
# the icons, its run-time dependencies (the Qt 6 libraries) read off the executables.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pairvex)
set(CPACK_PACKAGE_VENDOR Pairvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pairvex developers <developers@pairvex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Duplicate-file finder: lists every file of a folder tree with its MD5 digest and group")
set(CPACK_PACKAGE_DESCRIPTION
    "Pairvex walks a folder and all its sub-folders, computes the MD5 digest of every file's whole
content and lists every file with a group id, so files with equal content share the same id.
The list can be exported as tab-separated text. The package holds the desktop program and
pairvex-cli, its command-line companion, which also hashes files with CRC-32, GOST R 34.11-94,
MD2, MD4, MD5, SHA-1 and SHA-256/384/512.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
