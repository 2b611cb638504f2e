# The Debian package (make package, CPack): the windows' program and pxdump, a desktop entry and
# its icon, the manual pages, the copyright file and a changelog; the libraries it needs found by
# dpkg-shlibdeps.
include(GNUInstallDirs)

# Who answers for the package: a packager sets their own (-DCLASSEMENT_PACKAGE_MAINTAINER=...).
set(CLASSEMENT_PACKAGE_MAINTAINER "Classement <classement@example.org>" CACHE STRING
    "The package's maintainer, \"Name <address>\"")

install(TARGETS classement-courriers pxdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/classement-courriers.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/classement-courriers.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog are shipped compressed, reproducibly (gzip -n: no name, no time).
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${packaging_out}/changelog @ONLY)
set(compressed "")
foreach(source IN ITEMS man/classement-courriers.1 man/pxdump.1 changelog)
  get_filename_component(name ${source} NAME)
  if(source STREQUAL "changelog")
    set(input ${packaging_out}/changelog)
  else()
    set(input ${PROJECT_SOURCE_DIR}/packaging/${source})
  endif()
  set(copy ${packaging_out}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${input} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${input}
    COMMENT "Compressing ${name}")
  list(APPEND compressed ${copy}.gz)
endforeach()
add_custom_target(classement_package_files ALL DEPENDS ${compressed})
install(FILES ${packaging_out}/compressed/classement-courriers.1.gz ${packaging_out}/compressed/pxdump.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/compressed/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME classement)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CLASSEMENT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CLASSEMENT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "files each patient's letters into a folder of the patient")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION "Patch de classement des courriers: finds a medical practice's software
and its database (Paradox tables or SQL Server), checks its version, and
moves each letter of the shared Letters folder into a folder of its own
patient, without ever losing one. On Linux it works on an emulated Windows
machine whose drives are folders of a prefix. Includes pxdump, which prints
a Paradox table as CSV.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's French texts, and the SQL Server
# driver that the driver manager opens by name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
