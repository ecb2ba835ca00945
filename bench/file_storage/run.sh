#!/usr/bin/env bash
# Builds the file store benchmark (Release) and prints its figures.
#   bench/file_storage/run.sh            all figures, each beside its goal
#   bench/file_storage/run.sh --json     the index figures as one JSON object
#   BUILD_DIR=/some/dir bench/file_storage/run.sh
#   HOST_DIR=/other/checkout/host bench/file_storage/run.sh   (measure other sources)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$here/../../build-bench-file_storage}"
host_dir="${HOST_DIR:-$here/../../host}"
# The machine is shared: build at low priority and on two jobs at most.
nice cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DQUENVAR_HOST_DIR="$(cd "$host_dir" && pwd)" >/dev/null
nice cmake --build "$build" --target file_storage_bench -j2 >/dev/null
exec "$build/file_storage_bench" "$@"
