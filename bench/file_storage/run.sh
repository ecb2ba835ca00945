#!/usr/bin/env bash
# Builds the file store benchmark (Release) and prints its figures.
#   bench/file_storage/run.sh            all figures
#   BUILD_DIR=/some/dir bench/file_storage/run.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$here/../../build-bench-file_storage}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target file_storage_bench -j"$(nproc)" >/dev/null
exec "$build/file_storage_bench" "$@"
