#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked Secret Service
# (gnome-keyring), its keyrings in a throw-away folder.
set -e
if [ -z "$KORVANE_SECRET_SESSION" ]; then
    command -v dbus-run-session >/dev/null 2>&1 || exec "$@"
    KORVANE_SECRET_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
if command -v gnome-keyring-daemon >/dev/null 2>&1; then
    # A throw-away password creates and unlocks the login keyring without a prompt.
    printf 'korvane-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
fi
"$@"
