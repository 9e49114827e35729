#!/usr/bin/env bash
# Runs the programs at a real terminal: a tmux pane of known size, answers
# typed with send-keys, the screen read back with capture-pane. It checks that
# each prompt is on screen before its answer is typed, that the menu boxes
# line up once the terminal has expanded their tabs, that a password typed at
# boutique-init or at the login is never shown, also after Ctrl-Z and fg, and
# that Ctrl-D at a prompt ends the program with its end-of-input message and
# the terminal settings as they were.
# Usage: terminal.sh BOUTIQUE BOUTIQUE_INIT DATA_DIR   (exit 77: skipped)
set -uo pipefail
# A tmux of the caller (TMUX) must not be taken for ours.
unset TMUX
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux absent : le test du terminal est sauté."
  exit 77
fi
# Without a mounted /dev/pts (a chroot that binds /dev alone) no terminal can
# be made: the test is skipped, as the pseudo-terminal tests are.
if ! (exec 3<>/dev/ptmx) 2>/dev/null; then
  echo "pas de pseudo-terminal sur cette machine : le test du terminal est sauté."
  exit 77
fi
boutique="$(realpath "$1")"
boutique_init="$(realpath "$2")"
donnees="$(realpath "$3")"
# Each wait for the screen gives up after this many seconds.
delai="${BOUTIQUE_DELAI_TERMINAL:-20}"

# Column counts and the screen's accented letters need a UTF-8 locale.
# Each output is captured whole before it is matched: under pipefail, a
# reader that stops at its first match (grep -q) can cut its writer short,
# whose SIGPIPE then makes the pipeline false whatever was found.
locales="$(locale -a 2>/dev/null || true)"
if ! grep -qix 'c\.utf-\?8' <<<"$locales"; then
  echo "locale C.UTF-8 absente : le test du terminal est sauté."
  exit 77
fi
export LC_ALL=C.UTF-8

travail="$(mktemp -d)"
# One private server for each run, without any user configuration: a new
# server on the socket of one being killed may find it still going away.
serveur=0
t() { tmux -u -L "boutique-terminal-$$-$serveur" -f /dev/null "$@"; }
nettoyer() {
  t kill-server >/dev/null 2>&1
  rm -rf "$travail"
}
trap nettoyer EXIT

echecs=0
echec() {
  echo "ÉCHEC : $*" >&2
  echecs=$((echecs + 1))
}

# A wait that failed ends the test: every later step would only wait too.
abandon() {
  echec "$*"
  montrer_ecran
  exit 1
}

# The whole pane and its history, wrapped lines joined, trailing blanks cut.
ecran() {
  t capture-pane -p -J -S -2000 -t essai | sed 's/[[:space:]]*$//'
}

# Whether the screen shows the text $1 (the screen read whole first).
ecran_contient() {
  local e
  e="$(ecran)" || abandon "l'écran de tmux ne se lit plus"
  [[ "$e" == *"$1"* ]]
}

# The password must not be on screen; $1 says where it was typed.
secret_cache() {
  ! ecran_contient motdepasse-secret || echec "le mot de passe s'affiche $1"
}

montrer_ecran() {
  echo "--- écran" >&2
  ecran >&2
  echo "---" >&2
}

# Waits until the last line written ends with the text $1: the program has
# shown that prompt and now waits at it.
attendre_invite() {
  local invite="${1%"${1##*[! ]}"}" fin=$((SECONDS + delai)) derniere
  while [ $SECONDS -lt $fin ]; do
    derniere="$(ecran | sed '/^$/d' | tail -n 1)"
    case "$derniere" in *"$invite") return 0 ;; esac
    sleep 0.05
  done
  abandon "l'invite « $invite » n'est pas apparue en ${delai} s"
}

# Waits until a line of the screen holds the text $1.
attendre_texte() {
  local fin=$((SECONDS + delai))
  while [ $SECONDS -lt $fin ]; do
    ecran_contient "$1" && return 0
    sleep 0.05
  done
  abandon "le texte « $1 » n'est pas apparu en ${delai} s"
}

# Types one answer once its prompt is on screen.
repondre() {
  attendre_invite "$1"
  t send-keys -t essai -l -- "$2"
  t send-keys -t essai Enter
}

# Every box of the screen that starts with a 66-column rule: its lines
# between the rules must end with "||" in columns 65 and 66.
verifier_boites() {
  local regle="+----------------------------------------------------------------+" dedans=0 n=0 ligne
  while IFS= read -r ligne; do
    if [ "$ligne" = "$regle" ]; then
      dedans=$((1 - dedans))
      continue
    fi
    if [ $dedans -eq 1 ]; then
      n=$((n + 1))
      if [ ${#ligne} -ne 66 ] || [ "${ligne:64:2}" != "||" ]; then
        echec "ligne de menu mal alignée (${#ligne} colonnes) : « $ligne »"
      fi
    fi
  done < <(ecran)
  [ $n -gt 0 ] || echec "aucune ligne de menu encadrée à l'écran"
}

# Starts a shell in a fresh pane; $1 is the command line it then runs. The
# terminal settings are saved before and after the command.
lancer() {
  t kill-server >/dev/null 2>&1
  serveur=$((serveur + 1))
  t new-session -d -s essai -x 100 -y 50 -c "$travail/boutique" "env PS1='$ ' sh" || abandon "tmux ne démarre pas"
  rm -f "$travail/avant" "$travail/apres"
  t send-keys -t essai -l -- "stty -g > '$travail/avant'; $1; echo \"statut=\$?\"; stty -g > '$travail/apres'; stty -a"
  t send-keys -t essai Enter
}

# After the program has ended: its status and the terminal as it found it.
verifier_sortie() {
  attendre_texte "statut=$1"
  attendre_texte "speed" # the output of stty -a
  local fin=$((SECONDS + delai))
  while [ ! -s "$travail/apres" ] && [ $SECONDS -lt $fin ]; do sleep 0.05; done
  if ! cmp -s "$travail/avant" "$travail/apres"; then
    echec "réglages du terminal changés : $(cat "$travail/avant") devenu $(cat "$travail/apres")"
  fi
  # The local modes line of stty -a is the one that names icanon or -icanon.
  local modes
  modes="$(ecran | grep -E '(^| )-?icanon( |$)' | tail -n 1)"
  case " $modes " in *" icanon "*) ;; *) echec "mode canonique absent après la sortie : $modes" ;; esac
  case " $modes " in *" echo "*) ;; *) echec "écho absent après la sortie : $modes" ;; esac
}

mkdir -p "$travail/boutique"
cp -r "$donnees/donnee" "$travail/boutique/"

# --- Client session: set-up, the listing, then Ctrl-D at the menu.
lancer "'$boutique'"
repondre "Vous choisissez l'interface n°: " 2
repondre "Veuillez saisir votre numéro de client : " 4
repondre "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : " 0
repondre "Veuillez saisir la taille disponible du véhicule (en litres) : " 10
repondre "Veuillez saisir la charge maximale autorisée (en kg) : " 10
attendre_invite "Vous choisissez: "
verifier_boites
repondre "Vous choisissez: " 2
attendre_texte "Liste des articles"
attendre_invite "Vous choisissez: "
t send-keys -t essai C-d
attendre_texte "Fin de la saisie : arrêt du programme sans sauvegarde des données."
verifier_sortie 0
cmp -s "$travail/boutique/donnee/client.txt" "$donnees/donnee/client.txt" ||
  echec "donnee/client.txt changé après une fin de saisie"

# --- The first password: typed without echo; Ctrl-D at the confirmation
# leaves the terminal as it was and writes no password.
lancer "'$boutique_init'"
repondre "Choisissez le mot de passe responsable (20 caractères au plus) : " motdepasse-secret
attendre_invite "Entrez à nouveau le mot de passe : "
secret_cache "pendant sa saisie"
t send-keys -t essai C-d
attendre_texte "Fin de la saisie : aucun mot de passe enregistré."
verifier_sortie 1
[ ! -e "$travail/boutique/donnee/mdp.txt" ] || echec "donnee/mdp.txt écrit après une fin de saisie"

# --- The same, typed twice: the password is saved and never shown.
lancer "'$boutique_init'"
repondre "Choisissez le mot de passe responsable (20 caractères au plus) : " motdepasse-secret
repondre "Entrez à nouveau le mot de passe : " motdepasse-secret
attendre_texte "Mot de passe responsable enregistré dans donnee/mdp.txt."
verifier_sortie 0
secret_cache "pendant sa saisie"

# --- The login: the password is not shown, the manager menu lines up.
lancer "'$boutique'"
repondre "Vous choisissez l'interface n°: " 1
repondre "Entrer le mot de passe responsable : " motdepasse-secret
attendre_texte "|| Mot de passe correct, bienvenue patron ! ||"
secret_cache "à la connexion"
attendre_invite "Vous choisissez: "
verifier_boites
repondre "Vous choisissez: " 1
attendre_texte "Liste des articles"
attendre_invite "Vous choisissez: "
t send-keys -t essai C-d
attendre_texte "Fin de la saisie : arrêt du programme sans sauvegarde des données."
verifier_sortie 0

# --- Ctrl-D at the login, while the echo is off: the terminal gets it back.
lancer "'$boutique'"
repondre "Vous choisissez l'interface n°: " 1
attendre_invite "Entrer le mot de passe responsable : "
t send-keys -t essai C-d
attendre_texte "Fin de la saisie : arrêt du programme sans sauvegarde des données."
verifier_sortie 0

# --- Ctrl-Z at the login, then fg, under bash's job control: once the
# program is back in the foreground, the echo is off again before the
# password is typed, and the password never shows.
t kill-server >/dev/null 2>&1
serveur=$((serveur + 1))
t new-session -d -s essai -x 100 -y 50 -c "$travail/boutique" "env PS1='$ ' bash --norc --noprofile -i" ||
  abandon "tmux ne démarre pas"
volet="$(t display -p -t essai '#{pane_tty}')"
echo_du_volet() {
  local reglages
  reglages="$(stty -F "$volet" -a)" || abandon "réglages du terminal illisibles"
  grep -qE '(^| )echo( |$)' <<<"$reglages"
}
attendre_invite "$ "
t send-keys -t essai -l -- "'$boutique'"
t send-keys -t essai Enter
repondre "Vous choisissez l'interface n°: " 1
attendre_invite "Entrer le mot de passe responsable : "
t send-keys -t essai C-z
attendre_texte "Stopped"
attendre_invite "$ "
t send-keys -t essai -l -- fg
t send-keys -t essai Enter
# bash names the job as it continues it, its own line editing over.
attendre_invite "'$boutique'"
fin=$((SECONDS + delai))
while echo_du_volet && [ $SECONDS -lt $fin ]; do sleep 0.05; done
echo_du_volet && abandon "écho encore actif après fg, au mot de passe"
t send-keys -t essai -l -- motdepasse-secret
t send-keys -t essai Enter
attendre_texte "|| Mot de passe correct, bienvenue patron ! ||"
secret_cache "après Ctrl-Z puis fg"
repondre "Vous choisissez: " 12
attendre_texte "Au revoir !"
attendre_invite "$ "

if [ $echecs -ne 0 ]; then
  montrer_ecran
  exit 1
fi
echo "terminal : invites affichées avant chaque attente, menus alignés, secret caché, terminal rendu intact"
