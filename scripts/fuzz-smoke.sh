#!/usr/bin/env bash
# A short run of every host fuzz target (about 5 s each) over its committed
# seeds, so that an input that crashed once, added to the seeds, keeps being
# tried. Exits non-zero when a target crashes. The grown corpora are thrown
# away; bench/fuzz.sh is the long run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quenvar-fuzz-smoke.XXXXXX")"
trap 'rm -rf "$work"' EXIT
QUENVAR_FUZZ_WORK="$work" "$ROOT/bench/fuzz.sh" "${QUENVAR_FUZZ_SMOKE_SECONDS:-5}"
