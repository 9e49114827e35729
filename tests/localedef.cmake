# cmake -P: compiles the French locale of the tests into CIBLE from the
# sources in SOURCES. It is written beside CIBLE and then renamed, so that an
# interrupted build leaves no half locale. The old one goes first: localedef
# would hard-link its unchanged files, old dates included, and the build
# would find the new locale out of date. Where localedef fails, the build
# goes on without it (one line says so) and the tests that need it skip.
set(partielle ${CIBLE}.partielle)
file(REMOVE_RECURSE ${CIBLE} ${partielle})
get_filename_component(parent ${CIBLE} DIRECTORY)
file(MAKE_DIRECTORY ${parent})
execute_process(COMMAND ${CMAKE_COMMAND} -E env I18NPATH=${SOURCES} ${LOCALEDEF} -i fr_FR -f UTF-8 ${partielle}
                RESULT_VARIABLE statut OUTPUT_VARIABLE journal ERROR_VARIABLE journal)
# Status 1: warnings only, the locale was written.
if((statut EQUAL 0 OR statut EQUAL 1) AND EXISTS ${partielle}/LC_CTYPE AND EXISTS ${partielle}/LC_NUMERIC)
  file(RENAME ${partielle} ${CIBLE})
else()
  file(REMOVE_RECURSE ${partielle})
  string(STRIP "${journal}" journal)
  string(REGEX REPLACE ".*\n" "" derniere "${journal}")
  if(derniere)
    set(derniere " : ${derniere}")
  endif()
  message(NOTICE "Locale française des tests impossible à construire (localedef, statut ${statut}${derniere}) : "
                 "tests en français sautés.")
endif()
