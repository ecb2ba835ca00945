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


# The Debian package, unpacked into a scratch folder: its declared
# dependencies, desktop entry and AppStream data, a command from the installed
# path, and the installed app started under the end-to-end harness (with the
# sidecar installed beside it).
installed_package() {
  local deb root status=0
  deb="$(build_package)" || return 1
  root="$(mktemp -d)"
  {
    dpkg-deb -x "$deb" "$root" &&
      dpkg-deb -f "$deb" Depends | grep -q 'nodejs (>= 20)' &&
      appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml &&
      desktop-file-validate "$root"/usr/share/applications/*.desktop &&
      "$root/usr/bin/quenvar" call get_app_version &&
      QUENVAR_BINARY="$root/usr/bin/quenvar" "$ROOT/e2e/run.sh" tests/installed.test.mjs \
        tests/foundation.test.mjs
  } || status=1
  rm -rf "$root"
  return $status
}

background_step "Host clang-tidy" "$ROOT/scripts/clang_tidy.sh"
step "Host include layers" "$ROOT/scripts/check_includes.py"
step "Host formatting" bash -c "cd '$ROOT/host' && find src config fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror"
step "Host unit tests" ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure
step "Host unit tests under AddressSanitizer + UBSan" asan_build
step "UI tests" bash -c "cd '$ROOT/ui' && npx vitest run"
step "UI lint and types" bash -c "cd '$ROOT/ui' && npm run lint --silent && npx tsc --noEmit -p tsconfig.json"
step "Sidecar tests" bash -c "cd '$ROOT/sidecar' && npm test"
step "Sidecar lint" bash -c "cd '$ROOT/sidecar' && npm run lint --silent"
step "Accounts backend schema on PostgreSQL" "$ROOT/backend/test.sh"
step "End-to-end tests" "$ROOT/e2e/run.sh"
step "Installed package" installed_package
collect

if [ ${#failed[@]} -gt 0 ]; then
  printf '\nFAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
log "All tests passed"
