#!/usr/bin/env python3
"""Fails when a host source includes a module above its own layer.

The host's modules stand in layers; a module may include its own files and
those of the layers below it, never a peer's or a higher one's:

    base
    testing             (host/src/testing: what every module's tests share;
                         only tests and test helpers may include it)
    registry            (the command table's types)
    platform            (the webview layer behind its interface)
    config              (host/config: the app's configuration and grants)
    secrets             (API keys and tokens)
    window, file_storage, google_oauth, lib/sidecar
    lib                 (start-up and the command table, which assemble them)
    main, fuzz
"""
import os
import re
import sys

LAYERS = [
    ["base"],
    ["testing"],
    ["registry"],
    ["platform"],
    ["config"],
    ["secrets"],
    ["window", "file_storage", "google_oauth", "lib/sidecar"],
    ["lib"],
    ["main", "fuzz"],
]
RANK = {module: rank for rank, modules in enumerate(LAYERS) for module in modules}
TEST_ONLY = {"testing"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def module_of(path):
    """The module a path under host/src (or host/config) belongs to."""
    for prefix, module in (("lib/sidecar/", "lib/sidecar"),):
        if path.startswith(prefix):
            return module
    return path.split("/")[0] if "/" in path else "main"


def is_test_code(path):
    """A test, or a helper only tests build (a module's test/ or testing/ folder)."""
    parts = path.split("/")
    return parts[-1].endswith("_test.cpp") or "test" in parts[:-1] or "testing" in parts[:-1]


def main():
    host = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "host")
    sources = []
    for folder, module_root in (("src", ""), ("config", "config/"), ("fuzz", "fuzz/")):
        for directory, _, files in os.walk(os.path.join(host, folder)):
            for name in files:
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(directory, name)
                    sources.append((path, module_root + os.path.relpath(path, os.path.join(host, folder))))
    problems = []
    for path, relative in sources:
        own = module_of(relative)
        text = open(path, encoding="utf-8").read()
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            if "/" not in included:
                continue  # a file beside it
            target = module_of(included)
            if target not in RANK:
                continue  # not a host module (generated, third-party)
            if target in TEST_ONLY and target != own:
                if not is_test_code(relative):
                    line = text.count("\n", 0, match.start()) + 1
                    problems.append(f"{os.path.relpath(path, host)}:{line}: {own} includes {included} (only tests may)")
                continue
            if target != own and RANK[target] >= RANK[own]:
                line = text.count("\n", 0, match.start()) + 1
                problems.append(f"{os.path.relpath(path, host)}:{line}: {own} includes {included} ({target} is not below it)")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
