#!/usr/bin/env bash
# Clean-build times of the host, a base commit against the working tree, side
# by side in one run: the app target `quenvar` alone, then the whole host with
# its tests. Each build starts from an empty build folder with the same flags
# (RelWithDebInfo, no ccache), so only the sources differ. Besides the wall
# time it prints the compilers' CPU time (user + system), which other load on
# the machine disturbs far less.
#
#   bench/build-time.sh [BASE_REF] [TARGETS...]
#       BASE_REF  default 9584c7e, the tree before the host's build-time work
#       TARGETS   default "quenvar all" (the app alone, then host and tests)
# QUENVAR_UI_DIST overrides the UI bundle to embed (default: ui/dist).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BASE_REF="${1:-9584c7e}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(quenvar all)
UI_DIST="${QUENVAR_UI_DIST:-$ROOT/ui/dist}"
JOBS="$(nproc)"

if [ ! -f "$UI_DIST/index.html" ]; then
  echo "No UI bundle at $UI_DIST: run 'npm --prefix ui run build' or set QUENVAR_UI_DIST." >&2
  exit 1
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/quenvar-build-time.XXXXXX")"
cleanup() {
  git -C "$ROOT" worktree remove --force "$WORK/base" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

git -C "$ROOT" worktree add --detach --quiet "$WORK/base" "$BASE_REF"
BASE_SHORT="$(git -C "$ROOT" rev-parse --short "$BASE_REF")"

# seconds <source root> <target>: configures an empty build folder and times
# the build of one target; prints "wall cpu" in seconds.
seconds() {
  local dir
  dir="$(mktemp -d "$WORK/build.XXXXXX")"
  cmake -S "$1/host" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENVAR_UI_DIST="$UI_DIST" \
    -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
  local TIMEFORMAT='%R %U %S' measured
  measured="$({ time CCACHE_DISABLE=1 cmake --build "$dir" -j"$JOBS" --target "$2" \
    >"$dir/build.log" 2>&1; } 2>&1)" || { tail -20 "$dir/build.log" >&2; return 1; }
  rm -rf "$dir"
  read -r wall user system <<<"$measured"
  echo "$wall $(echo "$user + $system" | bc)"
}

printf 'Clean RelWithDebInfo builds, %s jobs, base %s vs working tree\n\n' "$JOBS" "$BASE_SHORT"
printf '%-22s %18s %18s %14s\n' "" "base: wall / cpu" "now: wall / cpu" "ratio w / c"
for target in "${TARGETS[@]}"; do
  read -r base_wall base_cpu <<<"$(seconds "$WORK/base" "$target")"
  read -r now_wall now_cpu <<<"$(seconds "$ROOT" "$target")"
  label="$target"
  [ "$target" = all ] && label="all (host and tests)"
  printf '%-22s %8.0f / %7.0f %8.0f / %7.0f %6.2f / %5.2f\n' "$label" "$base_wall" "$base_cpu" \
    "$now_wall" "$now_cpu" "$(echo "$now_wall / $base_wall" | bc -l)" \
    "$(echo "$now_cpu / $base_cpu" | bc -l)"
done
