# Shared by scripts/run and scripts/test: dependency install and the native build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The folders are those of CMakePresets.json: build/, build-wasm/, build-sanitizers/.
BUILD_DIR="$ROOT/build"
JOBS="$(nproc 2>/dev/null || echo 2)"

log() { printf '\n== %s\n' "$*"; }

# Every download gives up in bounded time instead of hanging the run.
APT_NET="-o Acquire::http::Timeout=60 -o Acquire::https::Timeout=60 -o Acquire::Retries=3"
NPM_NET="--fetch-timeout=120000 --fetch-retries=3"

# Installs the Debian packages listed in scripts/apt-packages that are missing.
install_deps() {
  local wanted missing=()
  wanted=$(grep -v '^\s*#' "$ROOT/scripts/apt-packages" | grep -v '^\s*$')
  for pkg in $wanted; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq $APT_NET
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $APT_NET "${missing[@]}" >/dev/null
  fi
}

# The UI's npm packages, installed when package-lock.json is newer than them.
ui_deps() {
  (cd "$ROOT/ui" && { [ -d node_modules ] && [ node_modules -nt package-lock.json ] || npm ci --no-audit --no-fund $NPM_NET; })
}

# Extra CMake options may follow (the tests add `--preset dev`).
build_native() {
  log "building native code"
  (cd "$ROOT" && cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null)
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The UI (ui/dist), which the host embeds; it needs the WebAssembly engine first.
build_ui() {
  [ -f "$ROOT/ui/package.json" ] || return 0
  build_wasm
  log "building the UI"
  ui_deps
  (cd "$ROOT/ui" && npm run build)
}

# The WebAssembly engine with its ES-module loader, into engine/wasm/dist (the wasm preset).
build_wasm() {
  log "building the WebAssembly engine"
  # A folder configured from engine/wasm alone, as before the preset, starts afresh.
  local cache="$ROOT/build-wasm/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT" "$cache"; then rm -rf "$ROOT/build-wasm"; fi
  (cd "$ROOT" && cmake --preset wasm >/dev/null && NODE_PATH=/usr/share/nodejs cmake --build --preset wasm -j "$JOBS")
}

# clang with ASan and UBSan (the sanitizers preset): engine and server unit tests, the fuzzers.
build_sanitizers() {
  log "building with sanitizers"
  (cd "$ROOT" && cmake --preset sanitizers >/dev/null && cmake --build --preset sanitizers -j "$JOBS")
}
