#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root
# (or, without dpkg-deb, installs the build there), then runs the installed
# programs in a new shop directory made from the examples the package ships.
# Where lintian is installed, the package must pass it without an error or a
# warning.
# Usage: paquet.sh BUILD_DIR [CPACK]
set -euo pipefail
construction="$(cd "$1" && pwd)"
cpack="${2:-cpack}"
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
racine="$travail/racine"
echecs=0
echec() { echo "ÉCHEC : $*" >&2; echecs=$((echecs + 1)); }

if command -v dpkg-deb >/dev/null 2>&1; then
  "$cpack" -G DEB --config "$construction/CPackConfig.cmake" -B "$travail/cpack" >"$travail/cpack.log" 2>&1 ||
    { cat "$travail/cpack.log" >&2; echo "ÉCHEC : cpack" >&2; exit 1; }
  paquets=("$travail"/cpack/boutique_*.deb)
  [ ${#paquets[@]} -eq 1 ] && [ -f "${paquets[0]}" ] || { echo "ÉCHEC : pas un seul .deb : ${paquets[*]}" >&2; exit 1; }
  deb="${paquets[0]}"
  # Each field is read whole before it is matched: under pipefail, a reader
  # that stops at its first match (grep -q) may cut dpkg-deb short, and its
  # SIGPIPE would fail the check whatever the field holds.
  champ() { dpkg-deb -f "$deb" "$1" || echec "dpkg-deb -f $1 : statut $?"; }
  [ "$(champ Package)" = boutique ] || echec "champ Package"
  [ -n "$(champ Maintainer)" ] || echec "champ Maintainer vide"
  description="$(champ Description)"
  [[ "$description" == "programme de caisse en console, en français"$'\n'* ]] ||
    echec "description : « $description »"
  # Two packages of one build are the same bytes: every date in them is the
  # changelog's.
  sleep 1
  "$cpack" -G DEB --config "$construction/CPackConfig.cmake" -B "$travail/cpack2" >"$travail/cpack2.log" 2>&1 ||
    { cat "$travail/cpack2.log" >&2; echo "ÉCHEC : second cpack" >&2; exit 1; }
  cmp -s "$deb" "$travail"/cpack2/boutique_*.deb || echec "deux paquets de la même construction diffèrent"
  if command -v lintian >/dev/null 2>&1; then
    # Errors and warnings are faults; informational tags (I:) are not.
    lintian --no-tag-display-limit "$deb" >"$travail/lintian" 2>&1 || true
    if grep -E '^[EW]: ' "$travail/lintian" >&2; then
      echec "lintian"
    fi
  else
    # A line that the test command's summary gathers: a part of a passing test
    # that could not be done.
    echo "Sauté : vérification du paquet par lintian : lintian absent (paquet lintian)."
  fi
  dpkg-deb -x "$deb" "$racine"
  prefixe="$racine/usr"
else
  echo "Sauté : construction du paquet Debian : dpkg-deb absent ; installation par cmake --install à la place."
  cmake --install "$construction" --prefix "$racine/usr" --strip >/dev/null
  prefixe="$racine/usr"
fi

for f in bin/boutique bin/boutique-init; do
  [ -x "$prefixe/$f" ] || echec "$f absent ou non exécutable"
done
for f in share/man/man1/boutique.1.gz share/man/man1/boutique-init.1.gz share/doc/boutique/README \
         share/doc/boutique/copyright share/doc/boutique/changelog.gz \
         share/boutique/exemples/donnee/articles.txt share/boutique/exemples/donnee/client.txt; do
  [ -s "$prefixe/$f" ] || echec "$f absent ou vide"
done
# The users' README names no file of the source tree.
! grep -n 'scripts/\|build/' "$prefixe/share/doc/boutique/README" >&2 || echec "README installé : chemins des sources"
for f in bin/boutique bin/boutique-init; do
  if command -v file >/dev/null 2>&1; then
    genre="$(file "$prefixe/$f")"
    [[ "$genre" != *"not stripped"* ]] || echec "$f non dépouillé de ses symboles"
  fi
done
if command -v man >/dev/null 2>&1; then
  for page in boutique boutique-init; do
    avertissements="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefixe/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
    [ -z "$avertissements" ] || echec "page $page : $avertissements"
  done
fi
[ $echecs -eq 0 ] || exit 1

# A new shop: the sample data, the first password, a short client session.
boutique="$travail/ma-boutique"
mkdir -p "$boutique"
cp -r "$prefixe/share/boutique/exemples/donnee" "$boutique/"
cd "$boutique"
printf 'secret\nsecret\n' | "$prefixe/bin/boutique-init" >"$travail/init.sortie" 2>"$travail/init.erreur" ||
  echec "boutique-init : statut $? ($(cat "$travail/init.erreur"))"
[ "$(stat -c %a donnee/mdp.txt 2>/dev/null)" = 600 ] || echec "donnee/mdp.txt absent ou pas en 0600"

# Client 4 has a suspended kitty, so leaving asks nothing more.
statut=0
printf '2\n4\n0\n10\n10\n2\n9\n' | "$prefixe/bin/boutique" >"$travail/sortie" 2>"$travail/erreur" || statut=$?
[ $statut -eq 0 ] || echec "boutique : statut $statut"
[ ! -s "$travail/erreur" ] || echec "boutique : sortie d'erreur : $(cat "$travail/erreur")"
for ligne in "Vous avez choisi l'interface client." \
             "$(printf '\t 101\t  1.20\t  1.50\t  3.49')" \
             "$(printf '\t 115\t  2.60\t  3.10\t  7.80')" \
             "Au revoir !"; do
  grep -qF -- "$ligne" "$travail/sortie" || echec "texte absent de la sortie : $ligne"
done
cmp -s donnee/client.txt "$prefixe/share/boutique/exemples/donnee/client.txt" ||
  echec "donnee/client.txt changé par une séance sans achat"
if [ $echecs -ne 0 ]; then
  echo "--- sortie de boutique" >&2
  cat "$travail/sortie" >&2
  exit 1
fi
echo "paquet : installé, pages de manuel lisibles, séance client correcte"
