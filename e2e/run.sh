#!/usr/bin/env bash
# Runs the end-to-end tests of the real app (build/quenvar) on a private display:
# every file in tests/, or the test files given (options pass to node --test).
set -euo pipefail
cd "$(dirname "$0")"
targets=(tests/)
for arg in "$@"; do
  if [[ "$arg" == *.mjs ]]; then targets=(); fi
done
exec ./run-display.sh node --test --test-concurrency=1 --test-timeout=180000 "$@" "${targets[@]}"
