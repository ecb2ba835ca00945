# Shared set-up for scripts/run.sh and scripts/test.sh: installs what is
# missing, then builds what is out of date. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build"
NODE_MIN="20.19.0"

APT_BUILD=(build-essential cmake pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
  nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev libssl-dev libpoppler-cpp-dev
  libgtest-dev libgmock-dev libkeybinder-3.0-dev libsecret-1-dev dpkg-dev ca-certificates)
APT_TEST=(webkit2gtk-driver xvfb openbox xcompmgr picom hsetroot x11-utils xdotool wmctrl imagemagick
  clang-format clang-tidy-16 ccache libclang-rt-16-dev postgresql pulseaudio pulseaudio-utils
  espeak-ng sox appstream desktop-file-utils dbus gnome-keyring libsecret-tools python3-dbus
  python3-gi)

log() { printf '\033[1m==> %s\033[0m\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_install() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "Installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

version_at_least() {  # version_at_least 20.20.2 20.19.0
  [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n1)" = "$2" ]
}

# Node.js 20.19 or newer: the machine's own, else Debian's npm fetches the
# Node 20 package from the npm registry into .tools/.
ensure_node() {
  local tools="$ROOT/.tools/node"
  [ -x "$tools/node_modules/.bin/node" ] && export PATH="$tools/node_modules/.bin:$PATH"
  if command -v node >/dev/null && version_at_least "$(node -p process.versions.node)" "$NODE_MIN"; then
    return 0
  fi
  apt_install nodejs npm
  log "Installing Node.js 20 from the npm registry into .tools/"
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-save --silent node@20 >/dev/null
  export PATH="$tools/node_modules/.bin:$PATH"
}

# The distribution's own Node.js 18, which the sidecar bundle must run on (the
# Debian package depends on it), unpacked beside the newer Node the build uses:
# dpkg cannot install both as "nodejs". `apt-get download` fetches Debian's
# nodejs 18 and its libnode; they are unpacked into build/node18/, where the
# binary finds libnode through its own RUNPATH ($ORIGIN/../lib), so
# build/node18/usr/bin/node runs as it is, also as process.execPath of a test
# that starts another node. The JavaScript Debian's node loads from fixed
# /usr/share/nodejs paths (undici, acorn, cjs-module-lexer) and its shared
# libraries are installed as the ordinary packages libnode's Depends name.
NODE18="$BUILD_DIR/node18/usr/bin/node"
# The newest 18.x of the archive's nodejs, or nothing.
archive_node18_version() {
  apt-cache madison nodejs | awk -F'|' '{gsub(/ /, "", $2); print $2}' | grep '^18\.' |
    sort -V | tail -n1
}
ensure_node18() {
  if [ -x "$NODE18" ] && "$NODE18" --version 2>/dev/null | grep -q '^v18\.'; then return 0; fi
  local version debs libnode needed lib dir="$BUILD_DIR/node18"
  version="$(archive_node18_version)"
  [ -n "$version" ] || { as_root apt-get update -qq && version="$(archive_node18_version)"; }
  if [ -z "$version" ]; then
    echo "The package archive has no Node.js 18 (apt-cache madison nodejs)" >&2
    return 1
  fi
  log "Unpacking the distribution's Node.js $version into build/node18/"
  debs="$(mktemp -d)"
  chmod 755 "$debs" # apt-get download fetches as the _apt user where it can
  if ! (cd "$debs" && apt-get download -qq "nodejs=$version" 2>/dev/null); then
    rm -rf "$debs"
    echo "Downloading nodejs $version failed" >&2
    return 1
  fi
  libnode="$(dpkg-deb -f "$debs"/nodejs_*.deb Depends | tr ',' '\n' | grep -o 'libnode[0-9]*' |
    head -n1)"
  if ! (cd "$debs" && apt-get download -qq "$libnode=$version" 2>/dev/null); then
    rm -rf "$debs"
    echo "Downloading $libnode $version failed" >&2
    return 1
  fi
  # libnode's own dependencies: the first of each alternative, without versions.
  read -r -a needed <<<"$(dpkg-deb -f "$debs/${libnode}"_*.deb Depends | tr ',' '\n' |
    sed -e 's/|.*//' -e 's/(.*)//' -e 's/:any//' | tr -d ' ' | tr '\n' ' ')"
  apt_install "${needed[@]}"
  rm -rf "$dir"
  mkdir -p "$dir"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$dir"; done
  rm -rf "$debs"
  lib="$(find "$dir/usr/lib" -name 'libnode.so.*' -print -quit)"
  ln -sf "${lib#"$dir/usr/lib/"}" "$dir/usr/lib/$(basename "$lib")"
  "$NODE18" --version >/dev/null
}

# npm ci unless node_modules already matches package-lock.json.
npm_ci() {
  local dir="$1"
  [ -f "$dir/package-lock.json" ] || return 0
  if [ -f "$dir/node_modules/.package-lock.json" ] &&
    [ "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ]; then
    return 0
  fi
  log "npm ci in ${dir#$ROOT/}"
  (cd "$dir" && npm ci --silent --no-audit --no-fund)
}

# True when any source file under the given paths is newer than the target.
newer_than() {
  local target="$1"
  shift
  [ ! -e "$target" ] && return 0
  [ -n "$(find "$@" -newer "$target" -type f -not -path '*/node_modules/*' -print -quit 2>/dev/null)" ]
}

build_ui() {
  if newer_than "$ROOT/ui/dist/index.html" "$ROOT/ui/core" "$ROOT/ui/views" "$ROOT/ui/public" \
    "$ROOT/ui/index.html" "$ROOT/ui/vite.config.ts" "$ROOT/ui/package-lock.json"; then
    log "Building the UI bundle"
    # The types are checked once, by the tests' lint step (`npm run build`
    # checks them too, for a build by hand).
    (cd "$ROOT/ui" && npx vite build --logLevel warn)
  fi
}

# ccache, when the machine has it, makes a rebuild of unchanged files (a second
# run, the other build folder) nearly free. Compiles that read the
# precompiled headers are cached only with this sloppiness (and GCC's
# -fpch-preprocess, which host/CMakeLists.txt adds under ccache).
compiler_launcher() {
  if command -v ccache >/dev/null; then
    local launcher="env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
    echo "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
  fi
}

build_host() {
  log "Building the host"
  # shellcheck disable=SC2046  # the launcher options are separate words
  cmake -S "$ROOT/host" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(compiler_launcher) >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

# The host installs and builds the sidecar when its sources changed, and stamps
# the build so that start-up goes straight to "node".
build_sidecar() {
  [ -f "$ROOT/sidecar/package.json" ] || return 0
  "$BUILD_DIR/quenvar" build-sidecar
}

# The Debian package (CPack), into build/package/; installing builds the
# sidecar with its production dependencies. Prints the package's path.
build_package() {
  log "Building the Debian package" >&2
  rm -rf "$BUILD_DIR/package"
  (cd "$BUILD_DIR" && cpack -G DEB -B "$BUILD_DIR/package" >/dev/null)
  ls "$BUILD_DIR"/package/quenvar_*.deb
}

setup_all() {
  apt_install "${APT_BUILD[@]}" "$@"
  ensure_node
  npm_ci "$ROOT/ui"
  build_ui
  build_host
  build_sidecar
}
