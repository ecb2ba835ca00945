#!/usr/bin/env bash
# with_fake_portal.sh PROGRAM [ARGS...]
#
# Runs PROGRAM on a private D-Bus session bus whose desktop portal is
# fake_portal.py, never the user's. The bus and the fake are ended by their
# PIDs when PROGRAM ends, however it ends. Exits with PROGRAM's status, or 77
# (skipped) when python3-dbus or python3-gi is missing.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The system's Python: the D-Bus bindings are Debian packages.
python=/usr/bin/python3
if ! "$python" -c 'import dbus, gi' 2>/dev/null; then
  echo "SKIPPED: the fake portal needs python3-dbus and python3-gi" >&2
  exit 77
fi

scratch="$(mktemp -d)"
bus_pid=""
portal_pid=""
end_daemons() {
  [ -n "$portal_pid" ] && kill "$portal_pid" 2>/dev/null && wait "$portal_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap end_daemons EXIT
trap 'exit 143' INT TERM

# A session bus that starts no services: the machine's own portal (or
# anything else installed) must not answer in the fake's place.
cat >"$scratch/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$scratch</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$scratch/bus.conf" --nofork --print-address=3 3>"$scratch/bus-address" 2>"$scratch/bus.log" &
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

"$python" "$here/fake_portal.py" >"$scratch/portal.log" 2>&1 &
portal_pid=$!
owns_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop 2>/dev/null |
    grep -q "boolean true"
}
for _ in $(seq 200); do
  owns_name && break
  sleep 0.05
done
if ! owns_name; then
  echo "The fake portal did not start on the private bus:" >&2
  cat "$scratch/portal.log" >&2
  exit 1
fi

"$@"
status=$?
if [ "$status" -ne 0 ]; then
  echo "--- the fake portal's output:" >&2
  cat "$scratch/portal.log" >&2
fi
exit "$status"
