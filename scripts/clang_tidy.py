#!/usr/bin/env python3
"""clang-tidy over the host's own sources, checking only what changed.

Reads a compile_commands.json made for clang-tidy (see host_clang_tidy in
scripts/test.sh). A file found clean is stamped in STAMPS with a digest of
its compile command, its preprocessed source (so a changed header counts),
.clang-tidy and clang-tidy's version; a later run checks only the files whose
digest differs. The digest leaves out where the checkout is, so the digests
of a clean tree can be committed (clang_tidy_clean.txt, written by --record)
and a fresh clone checks only what changed since they were recorded.

    clang_tidy.py DATABASE_DIR STAMPS [--all] [--record] [CLANG_TIDY_ARGS...]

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
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORDED = os.path.join(ROOT, "scripts", "clang_tidy_clean.txt")
TIDY = "clang-tidy-16"


def portable(data):
    return data.replace(ROOT.encode(), b"@ROOT@")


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
        hashed.update(hashlib.sha256(portable(part)).digest())
    return hashed.hexdigest()


def relative(source):
    return os.path.relpath(source, ROOT)


def stamp_path(stamps, source):
    return os.path.join(stamps, hashlib.sha256(relative(source).encode()).hexdigest()[:32])


def recorded():
    if not os.path.exists(RECORDED):
        return set()
    with open(RECORDED) as lines:
        return {tuple(line.split()) for line in lines if line.strip() and not line.startswith("#")}


def record(keys):
    with open(RECORDED, "w") as out:
        out.write("# Host sources clang-tidy found clean: path, digest (scripts/clang_tidy.py).\n")
        for source, key in sorted(keys.items()):
            out.write(f"{source} {key}\n")


def main():
    database, stamps, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    check_all = "--all" in rest
    tidy_args = [arg for arg in rest if arg not in ("--all", "--record")]
    version = subprocess.run([TIDY, "--version"], capture_output=True).stdout
    config = open(os.path.join(ROOT, ".clang-tidy"), "rb").read() + version
    entries = json.load(open(os.path.join(database, "compile_commands.json")))
    os.makedirs(stamps, exist_ok=True)
    jobs = os.cpu_count() or 1
    known_clean = set() if check_all else recorded()
    keys = {}

    def changed(entry):
        key = digest(entry, config)
        keys[relative(entry["file"])] = key
        path = stamp_path(stamps, entry["file"])
        if (relative(entry["file"]), key) in known_clean:
            return None
        if check_all or not os.path.exists(path) or open(path).read() != key:
            return entry["file"], key
        return None

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        to_check = [found for found in pool.map(changed, entries) if found]
    print(f"clang-tidy: {len(to_check)} of {len(entries)} files changed since their last clean check")

    def check(item):
        source, key = item
        run = subprocess.run(
            [TIDY, "--quiet", "-p", database, *tidy_args, source],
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
    if findings:
        return 1
    if "--record" in rest:
        record(keys)
    return 0


if __name__ == "__main__":
    sys.exit(main())
