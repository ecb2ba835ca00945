#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package:
# build/package/quenvar_<version>_<arch>.deb (install it with
# `sudo apt install ./build/package/quenvar_*.deb`).
source "$(dirname "$0")/setup.sh"
setup_all
build_package
