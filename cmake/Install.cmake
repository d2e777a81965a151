# What `cmake --install` puts where, and the Debian package that CPack builds from it
# (`cpack -G DEB` in the build folder).

include(GNUInstallDirs)

set(KORVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvane)
set(KORVANE_PACKAGE_MAINTAINER "Korvane maintainers <maintainers@users.noreply.c-seed-68482a2c.example>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Manual pages and the changelog are installed compressed, as Debian expects them.
set(compressed_docs)
function(korvane_compress source output)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9 --no-name --stdout ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${source}")
endfunction()

set(manual_pages korvane-batch.1)
if(KORVANE_GUI)
    list(APPEND manual_pages korvane.1)
endif()
foreach(page IN LISTS manual_pages)
    korvane_compress(${KORVANE_PACKAGING_DIR}/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
    list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/man/${page}.gz)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
korvane_compress(${KORVANE_PACKAGING_DIR}/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/doc/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man ${PROJECT_BINARY_DIR}/doc)
add_custom_target(korvane_compressed_docs ALL DEPENDS ${compressed_docs})

install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz ${KORVANE_PACKAGING_DIR}/copyright
        DESTINATION ${KORVANE_DOC_DIR})

if(KORVANE_GUI)
    set(datadir ${CMAKE_INSTALL_DATADIR})
    install(FILES ${KORVANE_PACKAGING_DIR}/${KORVANE_APP_ID}.desktop
            DESTINATION ${datadir}/applications)
    install(FILES ${KORVANE_PACKAGING_DIR}/${KORVANE_APP_ID}.metainfo.xml
            DESTINATION ${datadir}/metainfo)
    install(FILES ${KORVANE_PACKAGING_DIR}/${KORVANE_APP_ID}.mime.xml
            DESTINATION ${datadir}/mime/packages RENAME ${KORVANE_APP_ID}.xml)
    install(FILES ${KORVANE_APP_ICON_SVG} DESTINATION ${datadir}/icons/hicolor/scalable/apps)
    foreach(size IN LISTS KORVANE_APP_ICON_SIZES)
        install(FILES ${KORVANE_ICON_DIR}/${size}/${KORVANE_APP_ID}.png
                DESTINATION ${datadir}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane development team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "minimum night flow analysis of district metered zones")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvane is a desktop tool for water-utility leakage engineers. For each night's
measurement of a district metered zone it splits the minimum night flow into
background losses, normal night use and the excess, and expresses the excess
as a number of equivalent service pipe bursts. A Monte Carlo sensitivity
analysis shows how far that burst count can be trusted. Reports, charts and
the analysis can be printed.

The package holds the desktop program, korvane, and the command-line tool
korvane-batch, which gives the results of many zone files at once as CSV and
converts zone data files (.zmd) to Korvane zones (.kvz), SQLite databases that
also keep the logger readings, and back.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt SQL loads its SQLite driver, which reads and writes Korvane zones (.kvz), as a plugin:
# dpkg-shlibdeps cannot see it, so it is named here; the libraries found are added to it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6sql6-sqlite)
include(CPack)
