# A French locale (fr_FR.UTF-8: a decimal comma, the C library's French texts)
# compiled into the build tree for the tests of the programs' locale, so that
# they run on a system where no French locale is installed. localedef needs
# no root for a locale written to a folder of one's own, and glibc looks for
# locales in LOCPATH, then finds their message texts by the locale's name in
# /usr/share/locale: the tests that use it get LOCPATH pointing there
# (`environnement_locale_francaise`, for their PROPERTIES). With LOCPATH set,
# glibc no longer reads the system's locale archive; the other tests of the
# same programs run under the built-in "C", which needs none. Without
# localedef or the locale sources (Debian's package `locales`), nothing is
# made, LOCPATH is left alone (an installed French locale, if any, is then
# used), and those tests skip with their own message.
set(BOUTIQUE_SOURCES_LOCALES /usr/share/i18n CACHE PATH
    "Sources des locales (locales/, charmaps/) d'où la construction tire la locale française des tests")
find_program(LOCALEDEF localedef)
set(dossier_locales ${CMAKE_BINARY_DIR}/locales)
set(environnement_locale_francaise)
if(LOCALEDEF AND EXISTS ${BOUTIQUE_SOURCES_LOCALES}/locales/fr_FR
   AND (EXISTS ${BOUTIQUE_SOURCES_LOCALES}/charmaps/UTF-8.gz OR EXISTS ${BOUTIQUE_SOURCES_LOCALES}/charmaps/UTF-8))
  add_custom_command(OUTPUT ${dossier_locales}/fr_FR.UTF-8/LC_CTYPE
    COMMAND ${CMAKE_COMMAND} -DLOCALEDEF=${LOCALEDEF} -DSOURCES=${BOUTIQUE_SOURCES_LOCALES}
            -DCIBLE=${dossier_locales}/fr_FR.UTF-8 -P ${CMAKE_CURRENT_SOURCE_DIR}/localedef.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/localedef.cmake
    COMMENT "Locale française des tests : ${dossier_locales}/fr_FR.UTF-8"
    VERBATIM)
  add_custom_target(locale_francaise DEPENDS ${dossier_locales}/fr_FR.UTF-8/LC_CTYPE)
  # With LOCPATH set, glibc's newlocale leaks a block at each call: under
  # LeakSanitizer the tests would fail on it (they add to options already set).
  set(environnement_locale_francaise ENVIRONMENT LOCPATH=${dossier_locales} ENVIRONMENT_MODIFICATION
      LSAN_OPTIONS=path_list_append:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/fuites-glibc.supp)
else()
  message(NOTICE "Sauté : tests en français, sauf locale française installée : localedef ou "
                 "${BOUTIQUE_SOURCES_LOCALES}/locales/fr_FR absent (paquet locales).")
  add_custom_target(locale_francaise)
endif()
