# The packages, made by CPack in a build folder.
#  - Linux: `cpack -G DEB` makes pairvex_<version>_<arch>.deb: the desktop program,
#    pairvex-cli, their manual pages, the desktop entry, the icons, the AppStream metadata,
#    the licence in Debian's machine-readable form and the changelog; its run-time
#    dependencies are read off the executables, and the toolkit's French texts are one.
#  - Windows: `cpack -G ZIP` makes pairvex-<version>-win32.zip or -win64.zip: the dialog
#    program and pairvex-cli.exe of the build's width, with the README and the licence.
set(CPACK_PACKAGE_NAME pairvex)
set(CPACK_PACKAGE_VENDOR Pairvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pairvex developers <developers@pairvex.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME pairvex-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
    include(CPack)
    return()
endif()

include(GNUInstallDirs)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duplicate-file finder, in a window and on the command line")
# Lines of at most 79 characters: the control file's limit.
set(CPACK_PACKAGE_DESCRIPTION
    "Pairvex walks a folder and all its sub-folders, computes the MD5 digest of
every file's whole content and lists every file with a group id, so files
with equal content share the same id. The list can be exported as
tab-separated text.

The package holds the desktop program, pairvex, and its command-line
companion, pairvex-cli, which also hashes files with CRC-32, GOST R 34.11-94,
MD2, MD4, MD5, SHA-1 and SHA-256/384/512.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit's own texts (Oui/Non, the file dialogs) are French only with its translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)

# /usr/share/doc/pairvex: the licence (machine-readable) and the changelog, gzipped as
# Debian's policy asks, without a time stamp so a build gives the same bytes.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/pairvex)
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
            ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(pairvex_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${doc_dir})
include(CPack)
