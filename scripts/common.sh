# Shared by the scripts: install what is missing, then configure and build
# in build/. A script that needs more (scripts/package: lintian, appstream)
# names it to install_missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
PACKAGES=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-webengine-dev libcpp-httplib-dev libsodium-dev
          libssl-dev qt6-translations-l10n qt6-image-formats-plugins fonts-wqy-microhei xvfb xauth)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {
  # A compiler cache, where one is installed, makes rebuilds of other
  # checkouts of the tree cheap; the build does not need it.
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build "$BUILD" --parallel "$(nproc)"
}
