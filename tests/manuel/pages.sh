#!/usr/bin/env bash
# The manual pages, in their sources and rendered as man renders them.
# - Every path, option, program name and variable is one word for groff: its
#   word starts with \% (no hyphenation in it) and holds no other \%, which
#   would mark a point where groff may break it. A macro that glues its
#   arguments (.IR, .RB ...) must not glue such a word to the one before.
#   Words of the font macros (.B, .I, .BR ...) and words with a / or that
#   start with \- are of that kind.
# - Every non-ASCII character that a page holds has a fallback (.fchar) in
#   ASCII, for a terminal without UTF-8 (man with LANG unset renders for
#   -Tascii).
# - Rendered for -Tutf8 and -Tascii at every width from 40 to 120 columns,
#   a page gives no troff warning (but those of filling, below) and none of
#   those words is broken: each appears whole as often as in a render where
#   no line is broken.
# groff renders here without its own fallbacks for terminals, so that every
# fallback a page needs is its own.
# Usage: pages.sh PAGE...
set -euo pipefail
export LC_ALL=C
if ! command -v groff >/dev/null 2>&1; then
  echo "Sauté : pages de manuel : groff absent (paquet groff-base)."
  exit 77
fi
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
echecs=0
echec() { echo "ÉCHEC : $*" >&2; echecs=$((echecs + 1)); }

# rendre PAGE DEVICE WIDTH: the page as text, its warnings in
# $travail/avertissements. Every warning counts at 80 columns, the width of
# man on a terminal of 80 columns and of lintian's check; at another width
# a line that a whole path fills may not be spread to the margin, and groff
# says so ("cannot adjust line"): those warnings of filling alone are left
# out there.
rendre() {
  local filling=-Wbreak
  [ "$3" -ne 80 ] || filling=
  groff -k -K utf-8 -man -T"$2" -P-cbou $filling -rLL="$3n" -rLT="$3n" "$1" 2>"$travail/avertissements"
}

# The words of a page's sources, one per line: "marque" or "libre", then the
# word as written. A macro's arguments are put together as groff puts them.
mots() {
  awk '
    # The arguments of a macro line: quoted ones may hold blanks.
    function arguments(reste,   n, c) {
      n = 0
      while (reste != "") {
        sub(/^[ \t]+/, "", reste)
        if (reste == "") break
        if (substr(reste, 1, 1) == "\"") {
          reste = substr(reste, 2)
          c = index(reste, "\"")
          if (c == 0) { arg[++n] = reste; reste = "" }
          else { arg[++n] = substr(reste, 1, c - 1); reste = substr(reste, c + 1) }
        } else {
          c = match(reste, /[ \t]/)
          if (c == 0) { arg[++n] = reste; reste = "" }
          else { arg[++n] = substr(reste, 1, c - 1); reste = substr(reste, c) }
        }
      }
      return n
    }
    # A piece of text, marked or not, added to the words of the line: a word
    # ends at a blank or an unbreakable space.
    function ajouter(texte, marque,   i, c) {
      gsub(/\\~/, " ", texte)
      for (i = 1; i <= length(texte); i++) {
        c = substr(texte, i, 1)
        if (c == " " || c == "\t") { finir(); continue }
        mot = mot c
        if (marque) mot_marque = 1
      }
    }
    function finir() {
      if (mot != "") print (mot_marque ? "marque" : "libre"), mot
      mot = ""; mot_marque = 0
    }
    /^[.'\''][ \t]*\\"/ { next }
    /^\.nf/ { sans_remplissage = 1; next }
    /^\.fi/ { sans_remplissage = 0; next }
    /^\.(B|I|BR|IR|RB|RI|BI|IB)([ \t]|$)/ {
      macro = $1; sub(/^\./, "", macro)
      n = arguments(substr($0, length($1) + 1))
      for (i = 1; i <= n; i++) {
        if (macro == "B" || macro == "I") { if (i > 1) finir(); ajouter(arg[i], 1) }
        else ajouter(arg[i], (i % 2 == 1) ? (macro !~ /^R/) : (macro !~ /R$/))
      }
      finir(); next
    }
    /^[.'\'']/ { next }
    {
      n = split($0, brut, /[ \t]+/)
      for (i = 1; i <= n; i++) {
        m = brut[i]; gsub(/\\~/, " ", m)
        k = split(m, bout, / /)
        for (j = 1; j <= k; j++) {
          v = bout[j]; sub(/^[(«]+/, "", v); sub(/^\\%/, "", v)
          ajouter(bout[j], (v ~ /^\\-/ || v ~ /\//)); finir()
        }
      }
    }
  ' "$1"
}

for page in "$@"; do
  nom="${page##*/}"
  if [ ! -s "$page" ]; then
    echec "$page : page absente ou vide"
    continue
  fi

  # The fallbacks: one for each non-ASCII character outside their lines,
  # each in ASCII.
  grep -v '^\.fchar ' "$page" | grep -o $'[\xc0-\xf7][\x80-\xbf]*' | sort -u >"$travail/caracteres" || true
  sed -n 's/^\.fchar \([^ ]*\) .*/\1/p' "$page" | sort -u >"$travail/replis"
  sans_repli="$(comm -23 "$travail/caracteres" "$travail/replis" | tr '\n' ' ')"
  [ -z "$sans_repli" ] || echec "$nom : caractères sans repli (.fchar) : $sans_repli"
  repli_non_ascii="$(sed -n 's/^\.fchar [^ ]* //p' "$page" | grep -n $'[\x80-\xff]' || true)"
  [ -z "$repli_non_ascii" ] || echec "$nom : repli qui n'est pas en ASCII : $repli_non_ascii"

  # The \% of each word, in the sources. The font changes print nothing.
  mots "$page" >"$travail/mots"
  fautes="$(awk '{
      m = $2; gsub(/\\f(\[[^]]*\]|\(..|.)/, "", m)
      n = gsub(/\\%/, "&", m)
      if (n > 1 || (n == 1 && substr(m, 1, 2) != "\\%") || ($1 == "marque" && n == 0)) print $2
    }' "$travail/mots" | tr '\n' ' ')"
  [ -z "$fautes" ] || echec "$nom : mots qui ne commencent pas par \\% ou en ont un autre : $fautes"

  # The words as each device prints them, from one render where every line
  # is a word of its own: the protected ones, less those that the text also
  # holds unprotected (groff may hyphenate those, which is no fault).
  for appareil in utf8 ascii; do
    for sorte in marque libre; do
      {
        grep '^\.fchar ' "$page" || true
        printf '.TH MOTS 1\n.nf\n.ll 200n\n'
        awk -v sorte="$sorte" '{ m = $2; if (($1 == "marque" || m ~ /^\\%/) == (sorte == "marque")) print m }' "$travail/mots" |
          sed 's/^\([.'\'']\)/\\\&\1/'
      } | groff -k -K utf-8 -man -T"$appareil" -P-cbou 2>&1 | sed '/^$/d' | sort -u >"$travail/$sorte"
    done
    comm -23 "$travail/marque" "$travail/libre" >"$travail/proteges"
    # A wide render: no line of a paragraph is broken.
    rendre "$page" "$appareil" 1000 >"$travail/large"
    [ ! -s "$travail/avertissements" ] || echec "$nom ($appareil, 1000 colonnes) : $(head -n 3 "$travail/avertissements")"
    for largeur in $(seq 40 120); do
      rendre "$page" "$appareil" "$largeur" >"$travail/etroit"
      if [ -s "$travail/avertissements" ]; then
        echec "$nom ($appareil, $largeur colonnes) : $(head -n 3 "$travail/avertissements")"
        continue
      fi
      coupes="$(awk -v largeur="$largeur" '
          FILENAME == ARGV[1] { protege[$0] = 1; next }
          { for (i = 1; i <= NF; i++) if ($i in protege) compte[FILENAME, $i]++ }
          END {
            for (p in protege) {
              if (compte[ARGV[2], p] == 0) print "« " p " » introuvable même sur une ligne de 1000 colonnes"
              else if (compte[ARGV[2], p] != compte[ARGV[3], p])
                print "« " p " » coupé à " largeur " colonnes (" compte[ARGV[3], p] + 0 " entier(s) pour " compte[ARGV[2], p] ")"
            }
          }' "$travail/proteges" "$travail/large" "$travail/etroit")"
      [ -z "$coupes" ] || echec "$nom ($appareil) : $coupes"
    done
  done
done

[ $echecs -eq 0 ] || exit 1
echo "pages de manuel : $# page(s), mots entiers et sans avertissement de 40 à 120 colonnes, en UTF-8 et en ASCII"
