# Installation of the programs, their manual pages and the sample data, and
# the Debian package that cpack writes from them. Included by the top-level
# CMakeLists.txt: the paths are the project's.
include(GNUInstallDirs)
set(BOUTIQUE_MAINTENEUR "Équipe boutique <noreply@boutique.example.org>")

# Manual pages and changelog are installed compressed, as the distribution
# wants them; gzip -n leaves out the name and the date, so that two builds
# give the same bytes.
find_program(GZIP gzip)
configure_file(${PROJECT_SOURCE_DIR}/paquet/changelog.in ${CMAKE_BINARY_DIR}/paquet/changelog @ONLY)
set(pages_de_manuel ${PROJECT_SOURCE_DIR}/man/boutique.1 ${PROJECT_SOURCE_DIR}/man/boutique-init.1)
set(changelog ${CMAKE_BINARY_DIR}/paquet/changelog)
if(GZIP)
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

# `cmake --install BUILD --strip` installs the programs stripped; the package
# always is (CPACK_STRIP_FILES).
install(TARGETS boutique boutique-init RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pages_de_manuel} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/paquet/README ${PROJECT_SOURCE_DIR}/paquet/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sample data is not documentation: a minimal system that drops
# share/doc still has it.
install(FILES ${PROJECT_SOURCE_DIR}/donnee/articles.txt ${PROJECT_SOURCE_DIR}/donnee/client.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/boutique/exemples/donnee)

# Two builds of one commit give the same package: every date in it is the
# changelog's (unless SOURCE_DATE_EPOCH is given), which cpack reads from its
# environment, set by the project's CPack file.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(BOUTIQUE_DATE_SOURCE "$ENV{SOURCE_DATE_EPOCH}")
else()
  file(STRINGS ${PROJECT_SOURCE_DIR}/paquet/changelog.in ligne_date REGEX "^ -- ")
  string(REGEX REPLACE "^ -- [^ ]+  " "" date_changelog "${ligne_date}")
  execute_process(COMMAND date -u -d "${date_changelog}" +%s OUTPUT_VARIABLE BOUTIQUE_DATE_SOURCE
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_lue)
  if(NOT date_lue EQUAL 0 OR NOT BOUTIQUE_DATE_SOURCE MATCHES "^[0-9]+$")
    message(FATAL_ERROR "Date du changelog illisible : ${ligne_date}")
  endif()
endif()
configure_file(${PROJECT_SOURCE_DIR}/paquet/cpack-projet.cmake.in ${CMAKE_BINARY_DIR}/paquet/cpack-projet.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/paquet/cpack-projet.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boutique)
set(CPACK_PACKAGE_VENDOR "boutique")
set(CPACK_PACKAGE_CONTACT "${BOUTIQUE_MAINTENEUR}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BOUTIQUE_MAINTENEUR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programme de caisse en console, en français")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "boutique tient le catalogue des articles et le registre des clients d'une
boutique dans des fichiers texte du dossier donnee/. L'interface responsable,
protégée par un mot de passe, modifie le catalogue et les clients ;
l'interface client compose un panier qui alimente une cagnotte.

boutique-init choisit le premier mot de passe responsable.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)

