#!/usr/bin/env bash
# stage_sidecar.sh SIDECAR_SOURCE STAGE: builds the sidecar and lays out what an
# installed copy runs in STAGE: the one-file bundle dist/server.js (it carries
# its dependencies, so there is no node_modules), the licenses of what it
# carries, and a package.json that only names it and makes it an ES module.
# Run when installing; the installed app itself never runs npm.
set -euo pipefail
src="$1"
stage="$2"

if [ ! -f "$src/node_modules/.package-lock.json" ] ||
  [ "$src/package-lock.json" -nt "$src/node_modules/.package-lock.json" ]; then
  (cd "$src" && npm ci --silent --no-audit --no-fund)
fi
(cd "$src" && npm run build --silent)

rm -rf "$stage"
mkdir -p "$stage/dist"
cp "$src/dist/server.js" "$src/dist/licenses.txt" "$stage/dist/"
node -e '
  const { name, version, description } = require(process.argv[1]);
  const manifest = { name, version, description, private: true, type: "module" };
  require("fs").writeFileSync(process.argv[2], JSON.stringify(manifest, null, 2) + "\n");
' "$src/package.json" "$stage/package.json"
