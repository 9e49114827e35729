# Installation of the programs, their manual pages, the sample data and the
# users' documentation. Included by the top-level CMakeLists.txt: the paths
# are the project's. The Debian package is built from debian/ with this
# installation (dh_auto_install), less the documentation that debhelper
# installs there itself.
include(GNUInstallDirs)

# In the package, debhelper installs the README, the copyright and the
# changelog (debian/rules turns this off); a plain `cmake --install` gets the
# same files from here.
option(BOUTIQUE_INSTALLER_DOC "Installer le README, le copyright et le changelog dans share/doc/boutique" ON)

# Manual pages and changelog are installed compressed, as the distribution
# wants them; gzip -n leaves out the name and the date, so that two builds
# give the same bytes.
find_program(GZIP gzip)
set(pages_de_manuel ${PROJECT_SOURCE_DIR}/man/boutique.1 ${PROJECT_SOURCE_DIR}/man/boutique-init.1)
set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
if(GZIP)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/paquet)
  set(compresses)
  foreach(fichier ${pages_de_manuel} ${changelog})
    get_filename_component(nom ${fichier} NAME)
    set(compresse ${CMAKE_BINARY_DIR}/paquet/${nom}.gz)
    add_custom_command(OUTPUT ${compresse}
      COMMAND ${GZIP} -9 -n -c ${fichier} > ${compresse}
      DEPENDS ${fichier})
    list(APPEND compresses ${compresse})
  endforeach()
  add_custom_target(documentation_compressee ALL DEPENDS ${compresses})
  list(TRANSFORM pages_de_manuel REPLACE "^.*/([^/]*)$" "${CMAKE_BINARY_DIR}/paquet/\\1.gz")
  set(changelog ${CMAKE_BINARY_DIR}/paquet/changelog.gz)
else()
  # Without gzip the pages are installed as they are; the target that the
  # build presets name still exists.
  add_custom_target(documentation_compressee)
endif()

# `cmake --install BUILD --strip` installs the programs stripped; in the
# package, dh_strip strips them and keeps their symbols apart.
install(TARGETS boutique boutique-init RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pages_de_manuel} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(BOUTIQUE_INSTALLER_DOC)
  install(FILES ${PROJECT_SOURCE_DIR}/paquet/README ${PROJECT_SOURCE_DIR}/debian/copyright ${changelog}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The sample data is not documentation: a minimal system that drops
# share/doc still has it.
install(FILES ${PROJECT_SOURCE_DIR}/donnee/articles.txt ${PROJECT_SOURCE_DIR}/donnee/client.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/boutique/exemples/donnee)
