#!/usr/bin/env bash
# stage_sidecar.sh SIDECAR_SOURCE STAGE: builds the sidecar and lays out what an
# installed copy runs — dist/, package.json and the production node_modules —
# in STAGE. Run when installing; the installed app itself never runs npm.
set -euo pipefail
src="$1"
stage="$2"
npm_quiet=(--silent --no-audit --no-fund)

if [ ! -f "$src/node_modules/.package-lock.json" ] ||
  [ "$src/package-lock.json" -nt "$src/node_modules/.package-lock.json" ]; then
  (cd "$src" && npm ci "${npm_quiet[@]}")
fi
(cd "$src" && npm run build --silent)

rm -rf "$stage"
mkdir -p "$stage"
cp -r "$src/dist" "$src/package.json" "$src/package-lock.json" "$stage/"
# Tests and source maps are of no use to an installed copy.
find "$stage/dist" \( -name '*.test.js' -o -name '*.map' \) -delete
(cd "$stage" && npm ci --omit=dev --ignore-scripts "${npm_quiet[@]}")
