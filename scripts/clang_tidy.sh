#!/usr/bin/env bash
# clang-tidy over the host's own sources (not tests, fakes or generated
# files), with the checks and their reasons in .clang-tidy, checking only the
# files whose compile command, preprocessed source, .clang-tidy or clang-tidy
# version changed since they were last found clean (scripts/clang_tidy.py:
# stamps in build/clang-tidy/, and the digests recorded in
# scripts/clang_tidy_clean.txt for a fresh clone). QUENVAR_TIDY_ALL=1 checks
# every file; QUENVAR_TIDY_RECORD=1 rewrites clang_tidy_clean.txt after a
# clean run.
#
# It reads the compile_commands.json of a configuration without unity builds
# (one entry per source file; configured only, never built), adjusted for
# clang: g++'s precompiled headers are left out (clang cannot read them),
# C++23 is spelled c++2b, and libstdc++ 12's <expected> is enabled (it asks
# for a concepts level that clang 16 implements but does not announce).
source "$(dirname "$0")/setup.sh"
db="$BUILD_DIR/clang-tidy"
options=()
[ "${QUENVAR_TIDY_ALL:-0}" = 1 ] && options+=(--all)
[ "${QUENVAR_TIDY_RECORD:-0}" = 1 ] && options+=(--record)
cmake -S "$ROOT/host" -B "$db/configured" -DQUENVAR_UNITY_BUILD=OFF >/dev/null || exit 1
python3 - "$db/configured/compile_commands.json" "$db/compile_commands.json" <<'PY' || exit 1
import json, re, sys
entries = []
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if (not path.endswith(".cpp") or "/host/" not in path or path.endswith("/cmake/pch.cpp")
            or path.endswith("_test.cpp") or re.search(r"/(test|testing|fake)/", path)):
        continue
    command = re.sub(r"-include \S*cmake_pch\.hxx|-Winvalid-pch", "", entry["command"])
    entries.append(dict(entry, command=command.replace("-std=c++23", "-std=c++2b")))
json.dump(entries, open(sys.argv[2], "w"))
PY
exec "$ROOT/scripts/clang_tidy.py" "$db" "$db/stamps" "${options[@]}" \
  -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
  -extra-arg=-Wno-unknown-warning-option
