#!/usr/bin/env bash
# Installs what is missing, builds what is out of date, and starts Quenvar.
source "$(dirname "$0")/setup.sh"
setup_all
log "Starting Quenvar"
exec "$BUILD_DIR/quenvar" "$@"
