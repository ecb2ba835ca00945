#!/usr/bin/env bash
# The app with its own sidecar for 30 minutes (SOAK_MINUTES), a question every
# 20 s (SOAK_INTERVAL_S): answers, sidecar restarts and memory of every process
# at the start, middle and end. Builds what it needs first.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
setup_all "${APT_TEST[@]}"
npm_ci "$ROOT/e2e"
log "Soak: the app and its sidecar for ${SOAK_MINUTES:-30} minutes"
exec "$ROOT/e2e/run-display.sh" node "$ROOT/bench/soak.mjs"
