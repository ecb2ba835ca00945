#!/usr/bin/env bash
# with_private_keyring.sh PROGRAM [ARGS...]
#
# Runs PROGRAM against a Secret Service of its own, never the user's: a
# private D-Bus session bus and a gnome-keyring-daemon inside it whose login
# keyring is new and unlocked with a test password, both under a scratch
# HOME. Both daemons are ended by their PIDs when PROGRAM ends, however it
# ends. Exits with PROGRAM's status, or 77 (skipped) when gnome-keyring is not
# installed.
set -uo pipefail

if ! command -v gnome-keyring-daemon >/dev/null; then
  echo "SKIPPED: gnome-keyring-daemon is not installed (Debian: gnome-keyring); the keyring tests need it" >&2
  exit 77
fi

scratch="$(mktemp -d)"
bus_pid=""
keyring_pid=""
end_daemons() {
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null && wait "$keyring_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap end_daemons EXIT
trap 'exit 143' INT TERM

export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p -m 700 "$HOME" "$XDG_RUNTIME_DIR"
# Without a display the unlock prompt fails at once, which the service treats
# as the user declining; with one, a test would wait for a person.
unset DISPLAY WAYLAND_DISPLAY

dbus-daemon --session --nofork --print-address=3 3>"$scratch/bus-address" 2>"$scratch/bus.log" &
bus_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/bus-address" ] && break
  sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$scratch/bus-address")"
if [ -z "$DBUS_SESSION_BUS_ADDRESS" ]; then
  echo "The private D-Bus session bus did not start:" >&2
  cat "$scratch/bus.log" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS

printf '%s' "quenvar-test-password" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$scratch/keyring.log" 2>&1 &
keyring_pid=$!

# Until the daemon owns the name, a call to it would have the bus start a
# second one of its own.
owns_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q "boolean true"
}
for _ in $(seq 200); do
  owns_name && break
  sleep 0.05
done
if ! owns_name; then
  echo "gnome-keyring-daemon did not start on the private bus:" >&2
  cat "$scratch/keyring.log" >&2
  exit 1
fi

QUENVAR_PRIVATE_KEYRING=1 "$@"
