#!/usr/bin/env bash
# The users and the group that the hostile place tests share a catalogue
# through, made once before those tests and removed after them, so test
# processes running side by side never run useradd at once and the machine
# is left as it was. Only what `make` made is removed; nothing without root.
#   sharing_users.sh make|remove STATE_FILE
set -euo pipefail
action=$1 state=$2
[ "$(id -u)" = 0 ] || { echo "not root: no users made"; exit 0; }
exec 9>/run/lock/tunez-sharing-users.lock 2>/dev/null || exec 9>"$state.lock"
flock 9
case $action in
  make)
    : >"$state"
    if ! getent group tzshare >/dev/null; then
      groupadd tzshare && echo group tzshare >>"$state"
    fi
    for user in tzuser1 tzuser2; do
      if ! getent passwd "$user" >/dev/null; then
        useradd -M -N -G tzshare -s /bin/false "$user" && echo user "$user" >>"$state"
      fi
    done
    ;;
  remove)
    [ -f "$state" ] || exit 0
    while read -r kind name; do
      [ "$kind" = user ] && userdel "$name"
    done <"$state"
    while read -r kind name; do
      [ "$kind" = group ] && groupdel "$name"
    done <"$state"
    rm -f "$state"
    ;;
  *) echo "usage: $0 make|remove STATE_FILE" >&2; exit 2 ;;
esac
