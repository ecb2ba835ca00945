#!/usr/bin/env bash
# Runs a command on a private X display (2880 x 1800) with a window manager and
# a compositor (the overlay's transparency needs one), then tears them down.
# QUENVAR_COMPOSITOR chooses the compositor's command line (default xcompmgr;
# for instance "picom --backend xrender" or "xcompmgr -c"; "none" for none);
# the command sees it in the same variable.
set -euo pipefail

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

Xvfb "$display" -screen 0 2880x1800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"
openbox >/dev/null 2>&1 & pids+=($!)
export QUENVAR_COMPOSITOR="${QUENVAR_COMPOSITOR:-xcompmgr}"
if [ "$QUENVAR_COMPOSITOR" != none ]; then
  read -ra compositor <<<"$QUENVAR_COMPOSITOR"
  "${compositor[@]}" >/dev/null 2>&1 & pids+=($!)
fi
sleep 0.5

"$@"
