#!/usr/bin/env python3
"""clang-tidy over the host's own sources, checking only what changed.

Reads a compile_commands.json made for clang-tidy (see host_clang_tidy in
scripts/test.sh). A file found clean is stamped in STAMPS with a digest of
its compile command, its preprocessed source (so a changed header counts) and
.clang-tidy; a later run checks only the files whose digest differs.

    clang_tidy.py DATABASE_DIR STAMPS [--all] [CLANG_TIDY_ARGS...]

Prints each finding once and exits 1 when there is any.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

FINDING = re.compile(r"(warning|error):")


def preprocessed(entry):
    args = shlex.split(entry["command"])
    out = args.index("-o")
    del args[out : out + 2]
    args[1:1] = ["-E"]
    run = subprocess.run(args, cwd=entry["directory"], capture_output=True)
    # A file that does not preprocess is checked, and clang-tidy says why.
    return run.stdout if run.returncode == 0 else os.urandom(16)


def digest(entry, config):
    hashed = hashlib.sha256()
    for part in (entry["command"].encode(), config, preprocessed(entry)):
        hashed.update(hashlib.sha256(part).digest())
    return hashed.hexdigest()


def stamp_path(stamps, source):
    return os.path.join(stamps, hashlib.sha256(source.encode()).hexdigest()[:32])


def main():
    database, stamps, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    check_all = "--all" in rest
    tidy_args = [arg for arg in rest if arg != "--all"]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    config = open(os.path.join(root, ".clang-tidy"), "rb").read()
    entries = json.load(open(os.path.join(database, "compile_commands.json")))
    os.makedirs(stamps, exist_ok=True)
    jobs = os.cpu_count() or 1

    def changed(entry):
        key = digest(entry, config)
        path = stamp_path(stamps, entry["file"])
        if check_all or not os.path.exists(path) or open(path).read() != key:
            return entry["file"], key
        return None

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        to_check = [found for found in pool.map(changed, entries) if found]
    print(f"clang-tidy: {len(to_check)} of {len(entries)} files changed since their last clean check")

    def check(item):
        source, key = item
        run = subprocess.run(
            ["clang-tidy-16", "--quiet", "-p", database, *tidy_args, source],
            capture_output=True,
            text=True,
        )
        findings = [line for line in (run.stdout + run.stderr).splitlines() if FINDING.search(line)]
        if run.returncode == 0 and not findings:
            with open(stamp_path(stamps, source), "w") as stamp:
                stamp.write(key)
        elif not findings:
            findings = [f"{source}: error: clang-tidy exited with {run.returncode}"]
        return findings

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        findings = sorted({line for found in pool.map(check, to_check) for line in found})
    for line in findings:
        print(line)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
