# Shared by scripts/run and scripts/test: dependency install and the native build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELTORI_BUILD_DIR:-$ROOT/build}"
JOBS="$(nproc 2>/dev/null || echo 2)"

log() { printf '\n== %s\n' "$*"; }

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
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Extra CMake options may follow (the tests add the host's automation build).
build_native() {
  log "building native code"
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The UI (ui/dist), which the host embeds; it needs the WebAssembly engine first.
build_ui() {
  [ -f "$ROOT/ui/package.json" ] || return 0
  build_wasm
  log "building the UI"
  (cd "$ROOT/ui" && { [ -d node_modules ] && [ node_modules -nt package-lock.json ] || npm ci --no-audit --no-fund; } && npm run build)
}

# The WebAssembly engine with its ES-module loader, into engine/wasm/dist.
build_wasm() {
  log "building the WebAssembly engine"
  NODE_PATH=/usr/share/nodejs emcmake cmake -S "$ROOT/engine/wasm" -B "$BUILD_DIR-wasm" -DCMAKE_BUILD_TYPE=Release >/dev/null
  NODE_PATH=/usr/share/nodejs cmake --build "$BUILD_DIR-wasm" -j "$JOBS"
}
