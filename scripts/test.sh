#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: host unit tests
# (also under AddressSanitizer + UBSan), UI tests and lint, sidecar tests, and
# the end-to-end tests of the real app under Xvfb.
source "$(dirname "$0")/setup.sh"
setup_all "${APT_TEST[@]}"
npm_ci "$ROOT/sidecar"
npm_ci "$ROOT/e2e"

failed=()
step() {
  local name="$1"
  shift
  log "$name"
  if ! "$@"; then failed+=("$name"); fi
}

asan_build() {
  cmake -S "$ROOT/host" -B "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DQUENVAR_SANITIZE=ON -DQUENVAR_BUILD_APP=OFF >/dev/null &&
    cmake --build "$ROOT/build-asan" -j"$(nproc)" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$ROOT/build-asan" -j"$(nproc)" --output-on-failure
}

step "Host unit tests" ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure
step "Host unit tests under AddressSanitizer + UBSan" asan_build
step "UI tests" bash -c "cd '$ROOT/ui' && npx vitest run"
step "UI lint and types" bash -c "cd '$ROOT/ui' && npm run lint --silent && npx tsc --noEmit -p tsconfig.json"
step "Sidecar tests" bash -c "cd '$ROOT/sidecar' && npm test"
step "Sidecar lint" bash -c "cd '$ROOT/sidecar' && npm run lint --silent"
step "End-to-end tests" "$ROOT/e2e/run.sh"

if [ ${#failed[@]} -gt 0 ]; then
  printf '\nFAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
log "All tests passed"
