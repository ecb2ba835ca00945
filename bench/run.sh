#!/usr/bin/env bash
# Prints every performance figure of the project. Builds what it needs first.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
setup_all "${APT_TEST[@]}" chromium poppler-utils
npm_ci "$ROOT/sidecar"
npm_ci "$ROOT/e2e"

log "App: start-up, memory, IPC"
"$ROOT/e2e/run-display.sh" node "$ROOT/bench/app.mjs"
log "Voice input: detector CPU, end of speech to transcription request"
"$ROOT/e2e/run-display.sh" node "$ROOT/bench/voice.mjs"
if [ -x "$ROOT/bench/file_storage/run.sh" ]; then
  log "Context files"
  "$ROOT/bench/file_storage/run.sh"
fi
log "Sidecar"
(cd "$ROOT/sidecar" && npm run bench --silent)
log "UI"
(cd "$ROOT/ui" && npm run bench --silent)
