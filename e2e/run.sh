#!/usr/bin/env bash
# Runs the end-to-end tests of the real app (build/quenvar) on a private display.
set -euo pipefail
cd "$(dirname "$0")"
exec ./run-display.sh node --test --test-concurrency=1 --test-timeout=180000 "$@" tests/
