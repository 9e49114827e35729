#!/usr/bin/env bash
# The Debian package built as a packager builds it: dpkg-buildpackage on a
# copy of the sources in a scratch folder, where it writes beside the copy,
# all removed at the end. The first build runs the package's own build-time
# tests (the unit and dialogue suites); a second one, from another path and
# without them, must give the same bytes. lintian --pedantic then finds
# nothing that is not overridden with its reason; the package holds the
# files it always held, with their modes and the changelog's date; unpacked
# with dpkg -x, it passes its autopkgtest (debian/tests/seance) there.
# Without debhelper or another of the build's dependencies the test is
# skipped; without lintian, that part is.
# Usage: paquet.sh SOURCES
set -euo pipefail
sources="$(cd "$1" && pwd)"

# debian/copyright says what LICENSE says: the same holders and year, and the
# same licence, word for word. It needs no Debian tool.
licence() { tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }
titulaires="$(sed -n 's/^Copyright (c) //p' "$sources/LICENSE")"
texte="$(sed -n '/^Permission is hereby granted/,$p' "$sources/LICENSE" | licence)"
titulaires_debian="$(sed -n 's/^Copyright: //p' "$sources/debian/copyright")"
texte_debian="$(sed -n '/^License: Expat$/,/^$/p' "$sources/debian/copyright" | sed '1,/^License: Expat$/d' |
  sed -n '/^ /p' | sed 's/^ //; s/^\.$//' | licence)"
if [ -z "$titulaires" ] || [ "$titulaires" != "$titulaires_debian" ] || [ -z "$texte" ] || [ "$texte" != "$texte_debian" ]; then
  echo "ÉCHEC : debian/copyright ne dit pas ce que dit LICENSE (« $titulaires_debian » pour « $titulaires »)" >&2
  exit 1
fi

for outil in dpkg-buildpackage dh dpkg-deb; do
  if ! command -v "$outil" >/dev/null 2>&1; then
    echo "Sauté : paquet Debian : $outil absent (paquets dpkg-dev et debhelper)."
    exit 77
  fi
done
# What debian/control asks for the build, and build-essential, which every
# package's build needs.
if ! manquants="$(cd "$sources" && dpkg-checkbuilddeps 2>&1)"; then
  echo "Sauté : paquet Debian : dépendances de construction absentes (${manquants##*: })."
  exit 77
fi
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
# What the tools leave in their temporary folder (lintian leaves some) goes
# with the rest.
mkdir "$travail/tmp"
export TMPDIR="$travail/tmp"
echecs=0
echec() { echo "ÉCHEC : $*" >&2; echecs=$((echecs + 1)); }

# The tree as a clone has it: no build tree, no revision control.
copier() {
  mkdir -p "$1"
  tar -C "$sources" --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$1" -xf -
}
# construire FOLDER OPTIONS ARGUMENTS...: dpkg-buildpackage in FOLDER, with
# DEB_BUILD_OPTIONS set to OPTIONS; its log is shown if it fails.
construire() {
  local dossier="$1" options="$2"
  shift 2
  if ! (cd "$dossier" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc "$@") >"$dossier.log" 2>&1; then
    tail -n 60 "$dossier.log" >&2
    echo "ÉCHEC : dpkg-buildpackage -us -uc $* dans $dossier (journal ci-dessus)" >&2
    exit 1
  fi
}
paralleles="parallel=$(nproc)"

premier="$travail/a/boutique"
copier "$premier"
construire "$premier" "$paralleles" -b
# The build-time tests ran, and only the unit and dialogue suites.
journal="$(cat "$premier.log")"
[[ "$journal" == *"100% tests passed, 0 tests failed out of "* ]] || echec "pas de tests à la construction"
labels="$(sed -n '/^Label Time Summary:/,/^$/p' <<<"$journal" | awk 'NR > 1 && NF > 1 { print $1 }' | sort | tr '\n' ' ')"
[ "$labels" = "dialogue unit " ] || echec "étiquettes des tests de la construction : $labels"
# The distribution's flags, each once on every compilation of the programs:
# debhelper gives them, the build adds none (CPPFLAGS are in CXXFLAGS).
drapeaux="$(cd "$premier" && dpkg-buildflags --get CPPFLAGS) $(cd "$premier" && dpkg-buildflags --get CXXFLAGS)"
compilations="$(grep -E -- ' -c [^ ]*/src/[^ ]*\.cpp$' <<<"$journal" || true)"
[ -n "$compilations" ] || echec "aucune compilation de src/ dans le journal de la construction"
for drapeau in -D_FORTIFY_SOURCE=2 -fstack-protector-strong; do
  [[ " $drapeaux " == *" $drapeau "* ]] || continue
  fois="$(awk -v d="$drapeau" '{ n = 0; for (i = 1; i <= NF; i++) if ($i == d) n++; print n }' <<<"$compilations" | sort -u | tr '\n' ' ')"
  [ "$fois" = "1 " ] || echec "$drapeau sur une compilation : $fois fois"
done
deb="$travail/a/boutique_$(cd "$premier" && dpkg-parsechangelog -S Version)_$(dpkg-architecture -q DEB_HOST_ARCH).deb"
[ -f "$deb" ] || { echo "ÉCHEC : $deb absent" >&2; exit 1; }

# The same package again, from a path of another length, without the tests
# and with the source package: the same bytes.
second="$travail/un/chemin/plus/long/b/boutique"
copier "$second"
construire "$second" "nocheck $paralleles"
for d in "$travail"/a/*.deb; do
  cmp -s "$d" "$travail/un/chemin/plus/long/b/${d##*/}" || echec "${d##*/} : deux constructions diffèrent"
done

if command -v lintian >/dev/null 2>&1; then
  # Every tag that is not overridden is a fault, down to the pedantic,
  # informational and experimental ones: the binary packages of the first
  # build, the source package of the second.
  lintian --pedantic --display-info --display-experimental --no-tag-display-limit \
    "$travail"/a/boutique_*.changes "$travail"/un/chemin/plus/long/b/boutique_*.dsc >"$travail/lintian" 2>&1 || true
  # One tag is kept where a release's lintian gives it, with its reason:
  # Debian 13's knows Standards-Version 4.7.2 and says I: out-of-date on
  # 4.6.2, but Debian 12's knows 4.6.2 at most and warns on a newer one
  # (newer-standards-version), and overriding the first makes Debian 12's say
  # the override is unused. The package keeps Debian 12's form.
  version_normes="$(sed -n 's/^Standards-Version: //p' "$sources/debian/control")"
  etiquettes="$(grep -E '^[EWIPX]: ' "$travail/lintian" |
    grep -v -x -F "I: boutique source: out-of-date-standards-version $version_normes (released 2022-12-17) (current is 4.7.2)" || true)"
  [ -z "$etiquettes" ] || { echo "$etiquettes" >&2; echec "lintian"; }
  grep -q '^N: ' "$travail/lintian" && echec "lintian : $(grep -m 1 '^N: ' "$travail/lintian")"
else
  # A line that the test command's summary gathers: a part of a passing test
  # that could not be done.
  echo "Sauté : vérification du paquet par lintian : lintian absent (paquet lintian)."
fi

# What the package holds: each path, its mode and owner, and the date of the
# changelog's entry.
contenu="$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $4, $5, $6 }')"
diff -u "$(dirname "$0")/contenu" - <<<"$contenu" >&2 || echec "contenu du paquet"

racine="$travail/racine"
dpkg -x "$deb" "$racine"
# The users' README names no file of the source tree.
! grep -n 'scripts/\|build/' "$racine/usr/share/doc/boutique/README" >&2 || echec "README installé : chemins des sources"
if command -v man >/dev/null 2>&1; then
  for page in boutique boutique-init; do
    # In a UTF-8 locale and without any, as on a minimal system with no LANG.
    avertissements="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$racine/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
    [ -z "$avertissements" ] || echec "page $page : $avertissements"
    avertissements="$(env -u LC_ALL -u LC_MESSAGES -u LC_CTYPE -u LANG MANWIDTH=80 man --warnings -l "$racine/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
    [ -z "$avertissements" ] || echec "page $page, sans LANG : $avertissements"
  done
fi
BOUTIQUE_RACINE="$racine" sh "$premier/debian/tests/seance" || echec "debian/tests/seance sur le paquet extrait"

[ $echecs -eq 0 ] || exit 1
echo "paquet : construit deux fois à l'identique, lintian sans remarque, contenu et séance conformes"
