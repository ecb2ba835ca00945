#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: host unit tests
# (also under AddressSanitizer + UBSan), UI tests and lint, sidecar tests (also
# on the distribution's Node.js 18), and the end-to-end tests of the real app
# under Xvfb.
source "$(dirname "$0")/setup.sh"
setup_all "${APT_TEST[@]}"
npm_ci "$ROOT/sidecar"
npm_ci "$ROOT/e2e"
ensure_node18

failed=()
step() {
  local name="$1"
  shift
  log "$name"
  if ! "$@"; then failed+=("$name"); fi
}

# Steps that are CPU-bound and wait on nothing run at the lowest priority
# beside the others, which leave the processors idle for much of their time
# (the end-to-end tests mostly wait on the app); `collect` prints each one's
# output once it has finished.
background_dir="$(mktemp -d)"
trap 'rm -rf "$background_dir"' EXIT
background=()
background_step() {
  local name="$1"
  shift
  log "$name (started in the background)"
  background+=("$name")
  local n=${#background[@]}
  (
    renice -n 19 -p "$BASHPID" >/dev/null # `nice` cannot run a shell function
    status=0
    "$@" >"$background_dir/$n.out" 2>&1 || status=$?
    echo "$status" >"$background_dir/$n.status"
  ) &
}
collect() {
  wait
  local i
  for i in "${!background[@]}"; do
    log "${background[$i]}"
    cat "$background_dir/$((i + 1)).out"
    [ "$(cat "$background_dir/$((i + 1)).status")" = 0 ] || failed+=("${background[$i]}")
  done
}

# The sanitizer build also replays every fuzz target's committed seeds
# (FuzzSeeds.<target>), so an input that crashed once keeps being tried.
asan_build() {
  # shellcheck disable=SC2046  # the launcher options are separate words
  cmake -S "$ROOT/host" -B "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DQUENVAR_SANITIZE=ON -DQUENVAR_FUZZ_REPLAY=ON -DQUENVAR_BUILD_APP=OFF \
    $(compiler_launcher) >/dev/null &&
    cmake --build "$ROOT/build-asan" -j"$(nproc)" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$ROOT/build-asan" -j"$(nproc)" --output-on-failure
}

# The Debian package, installed with apt-get so that its declared
# dependencies come from the archive, then checked where it landed: its
# desktop entry and AppStream data, a command from the installed path, and the
# installed app started under the end-to-end harness with its sidecar on the
# distribution's Node.js 18. It is removed again afterwards, also on failure.
installed_package() {
  local deb status=0
  deb="$(build_package)" || return 1
  dpkg-deb -f "$deb" Depends | grep -q 'nodejs (>= 18)' || {
    echo "The package does not depend on nodejs (>= 18)" >&2
    return 1
  }
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall \
    -o DPkg::Lock::Timeout=300 "$deb" >/dev/null || return 1
  {
    appstreamcli validate --no-net /usr/share/metainfo/com.orvadel.quenvar.metainfo.xml &&
      desktop-file-validate /usr/share/applications/com.orvadel.quenvar.desktop &&
      /usr/bin/quenvar call get_app_version &&
      QUENVAR_BINARY=/usr/bin/quenvar QUENVAR_NODE="$NODE18" "$ROOT/e2e/run.sh" \
        tests/installed.test.mjs tests/foundation.test.mjs
  } || status=1
  as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq \
    -o DPkg::Lock::Timeout=300 quenvar >/dev/null || status=1
  return $status
}

# Every end-to-end test but the journey, on the Node.js the build uses; the
# journey, the longest, runs once, with the app's sidecar on Node.js 18.
e2e_without_journey() {
  local tests=()
  for file in "$ROOT"/e2e/tests/*.test.mjs; do
    [ "$(basename "$file")" = journey.test.mjs ] || tests+=("tests/$(basename "$file")")
  done
  "$ROOT/e2e/run.sh" "${tests[@]}"
}

background_step "Host clang-tidy" "$ROOT/scripts/clang_tidy.sh"
step "Host include layers" "$ROOT/scripts/check_includes.py"
step "Host formatting" bash -c "cd '$ROOT/host' && find src config fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror"
step "Host unit tests" ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure
step "Host unit tests under AddressSanitizer + UBSan" asan_build
step "UI tests" bash -c "cd '$ROOT/ui' && npx vitest run"
step "UI lint and types" bash -c "cd '$ROOT/ui' && npm run lint --silent && npx tsc --noEmit -p tsconfig.json"
step "Sidecar tests" bash -c "cd '$ROOT/sidecar' && npm test"
step "Sidecar tests on Node.js 18" bash -c "cd '$ROOT/sidecar' && '$NODE18' scripts/run-tests.mjs"
step "Sidecar lint" bash -c "cd '$ROOT/sidecar' && npm run lint --silent"
step "Accounts backend schema on PostgreSQL" "$ROOT/backend/test.sh"
step "End-to-end tests" e2e_without_journey
step "End-to-end journey on Node.js 18" env QUENVAR_NODE="$NODE18" "$ROOT/e2e/run.sh" \
  tests/journey.test.mjs
step "Installed package" installed_package
collect

if [ ${#failed[@]} -gt 0 ]; then
  printf '\nFAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
log "All tests passed"
