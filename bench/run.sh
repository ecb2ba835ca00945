#!/usr/bin/env bash
# Prints every performance figure of the project, then the goals beside this
# run's figures (bench/summary.mjs). Builds what it needs first. The app's
# sidecar listens on 127.0.0.1:8765: nothing else may hold that port meanwhile.
# SOAK_MINUTES (30 by default) sets the soak's length.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
setup_all "${APT_TEST[@]}" chromium poppler-utils
npm_ci "$ROOT/sidecar"
npm_ci "$ROOT/e2e"

figures="$(mktemp -d)"
trap 'rm -rf "$figures"' EXIT
# Shows a benchmark's output as it runs and keeps it for the summary.
keep() { tee "$figures/$1"; }

log "App: start-up, memory, IPC (beside Chromium)"
"$ROOT/e2e/run-display.sh" node "$ROOT/bench/app.mjs" --json | keep app
log "The overlay summoned by its shortcut; CPU shown and hidden"
"$ROOT/e2e/run-display.sh" node "$ROOT/bench/summon.mjs" --json | keep summon
log "Voice input: detector CPU, end of speech to transcription request"
"$ROOT/e2e/run-display.sh" node "$ROOT/bench/voice.mjs" --json | keep voice
log "Context files"
"$ROOT/bench/file_storage/run.sh" --json | keep file_storage
log "Sidecar"
(cd "$ROOT/sidecar" && npm run bench --silent -- --json) | keep sidecar
log "Sidecar start-up (the bundle, on the build's Node.js)"
node "$ROOT/bench/sidecar-startup.mjs"
log "UI (Node and jsdom)"
(cd "$ROOT/ui" && npm run bench --silent)
log "History browser in the app"
"$ROOT/e2e/run-display.sh" node "$ROOT/ui/bench/historyBrowserWebview.mjs" --json | keep history
log "Soak: the app and its sidecar for ${SOAK_MINUTES:-30} minutes"
"$ROOT/e2e/run-display.sh" node "$ROOT/bench/soak.mjs" --json | keep soak

log "Goals"
node "$ROOT/bench/summary.mjs" "app=$figures/app" "summon=$figures/summon" \
  "voice=$figures/voice" "soak=$figures/soak" "history=$figures/history" \
  "file_storage=$figures/file_storage" "sidecar=$figures/sidecar"
