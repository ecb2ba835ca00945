#!/usr/bin/env bash
# Builds the host's libFuzzer targets (host/fuzz, clang 16) in build-fuzz/ and
# runs each for SECONDS (default 300), starting from its committed seeds in
# bench/fuzz-corpus/<target>/ and its dictionary there, if any. Prints, per
# target, the executions, the coverage, the corpus and whether it crashed;
# exits non-zero when any target crashed.
#
#   bench/fuzz.sh [SECONDS] [TARGET...]     default: every target
#
# QUENVAR_FUZZ_BUILD  the build folder (default: build-fuzz)
# QUENVAR_FUZZ_JOBS   targets run at once (default: the number of CPUs)
# QUENVAR_FUZZ_WORK   where the grown corpora (<target>/) and the runs' output
#                     (<target>.log) go (default: build-fuzz/fuzz-work); the
#                     committed seeds are only read
# A crashing input is kept in build-fuzz/fuzz-artifacts/; once fixed, add it
# to the target's seeds so the smoke run replays it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"

SECONDS_EACH="${1:-300}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(oauth_redirect registry_args utf8_text summary index_reader pdf_text)
FUZZ_BUILD="${QUENVAR_FUZZ_BUILD:-$ROOT/build-fuzz}"
SEEDS="$ROOT/bench/fuzz-corpus"
WORK="${QUENVAR_FUZZ_WORK:-$FUZZ_BUILD/fuzz-work}"
ARTIFACTS="$FUZZ_BUILD/fuzz-artifacts"
JOBS="${QUENVAR_FUZZ_JOBS:-$(nproc)}"

apt_install "${APT_BUILD[@]}" clang-16 libclang-rt-16-dev

log "Building the fuzz targets"
# shellcheck disable=SC2046  # the launcher options are separate words
CC=clang-16 CXX=clang++-16 cmake -S "$ROOT/host" -B "$FUZZ_BUILD" -DQUENVAR_FUZZ=ON \
  -DQUENVAR_BUILD_APP=OFF -DQUENVAR_BUILD_TESTS=OFF -DQUENVAR_PCH=OFF $(compiler_launcher) >/dev/null
cmake --build "$FUZZ_BUILD" --target quenvar_fuzz -j"$(nproc)"

# run_target NAME: one libFuzzer run, its output in NAME.log.
run_target() {
  local name="$1" dict=()
  mkdir -p "$WORK/$name" "$ARTIFACTS"
  [ -f "$SEEDS/$name.dict" ] && dict=(-dict="$SEEDS/$name.dict")
  "$FUZZ_BUILD/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$name-" "${dict[@]}" \
    "$WORK/$name" "$SEEDS/$name" >"$WORK/$name.log" 2>&1
}
export -f run_target
export SECONDS_EACH WORK ARTIFACTS FUZZ_BUILD SEEDS

log "Fuzzing ${TARGETS[*]} for ${SECONDS_EACH} s each, $JOBS at a time"
printf '%s\n' "${TARGETS[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_target {} || true'

# The summary, from each run's log: libFuzzer's final statistics and its last
# status line (cov: edges covered, corp: inputs/bytes).
failed=()
printf '%-16s %14s %8s %18s  %s\n' target executions cov corpus result
for name in "${TARGETS[@]}"; do
  logfile="$WORK/$name.log"
  execs="$(sed -n 's/^stat::number_of_executed_units: //p' "$logfile" | tail -n1)"
  last="$(grep -E '^#[0-9]+.*cov: ' "$logfile" | tail -n1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  corpus="$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[bKM]*b*\).*/\1/p' <<<"$last")"
  artifact="$(sed -n 's/.*Test unit written to \(.*\)/\1/p' "$logfile" | tail -n1)"
  if grep -qE '^==[0-9]+==|deadly signal|property failed|ERROR: libFuzzer' "$logfile"; then
    result="CRASH ${artifact:-(no input kept)}"
  elif [ -z "$execs" ]; then
    result="FAILED to run"
  else
    result="ok"
  fi
  [ "$result" = ok ] || failed+=("$name")
  printf '%-16s %14s %8s %18s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${corpus:-?}" "$result"
done
for name in "${failed[@]}"; do
  printf '\n%s: the end of its run (%s)\n' "$name" "$WORK/$name.log" >&2
  grep -v '^#' "$WORK/$name.log" | tail -n 40 >&2
done
[ ${#failed[@]} -eq 0 ]
