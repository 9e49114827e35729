#!/usr/bin/env bash
# Usage: regeneration.sh TESTS_DIALOGUES DOSSIER_DES_CAS
# Writes every case's expectations again (BOUTIQUE_REGENERER) on a copy of
# the cases and compares the copy with the cases: a regeneration must write
# back exactly what a reviewed case holds, and nothing that a run leaves
# beside it.
set -euo pipefail
programme="$1"
cas="$2"
jetable="$(mktemp -d)"
trap 'rm -rf "$jetable"' EXIT
mkdir "$jetable/cas"
# What the regeneration writes is taken out of the copy first: it must write
# it all back. Of an output that holds markers of the system's texts, the
# copy keeps the lines with a marker, which the regeneration must write back
# as they are, and a line that no run prints in place of the rest.
for d in "$cas"/*/; do
  cp -a "$d" "$jetable/cas/"
  nom="$(basename "$d")"
  for f in sortie erreur; do
    copie="$jetable/cas/$nom/attendu/$f"
    [ -f "$copie" ] || continue
    marquees="$(grep -F '@strerror:' "$copie" || true)"
    rm "$copie"
    if [ -n "$marquees" ]; then
      printf '%s\n(à réécrire par la régénération)\n' "$marquees" >"$copie"
    fi
  done
  rm -rf "$jetable/cas/$nom/attendu/"{statut,donnee}
done
if ! BOUTIQUE_REGENERER=1 BOUTIQUE_DOSSIER_CAS="$jetable/cas" \
    "$programme" --gtest_filter='Cas/Dialogue.*' >"$jetable/journal" 2>&1; then
  cat "$jetable/journal"
  exit 1
fi
# Only the case folders are copied: the comparison leaves out the rest, and
# the cases skipped here (no French locale), which wrote nothing.
ecarts=0
for d in "$cas"/*/; do
  nom="$(basename "$d")"
  if grep -qF -- "SKIPPED ] Cas/Dialogue.SortiesEtFichiers/${nom//[^[:alnum:]]/_} (" "$jetable/journal"; then
    continue
  fi
  diff -r --no-dereference "$d" "$jetable/cas/$nom" || ecarts=1
done
exit "$ecarts"
