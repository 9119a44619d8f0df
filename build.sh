#!/usr/bin/env bash
# Quick start: ./build.sh run   (install what is missing, build, start the program)
#              ./build.sh test  (install what is missing, build, run every test)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config ccache
          qt6-base-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          fonts-dejavu-core poppler-utils)
BUILD_DIR=${BUILD_DIR:-build}

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

install_missing() {
  local missing
  missing=$(missing_packages | tr '\n' ' ')
  [ -z "${missing// }" ] && return 0
  echo "build.sh: installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "build.sh: cannot install ($missing): not root and no sudo. Install them and run again." >&2
      exit 1
    fi
  fi
  if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
     ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing; then
    echo "build.sh: cannot install the packages: $missing" >&2
    exit 1
  fi
}

build() {
  install_missing
  cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}

case "${1:-}" in
  run)
    build
    exec "$BUILD_DIR/bin/ktr3300" "${@:2}"
    ;;
  test)
    build
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "${@:2}"
    ;;
  build)
    build
    ;;
  *)
    echo "usage: ./build.sh run | test | build" >&2
    exit 2
    ;;
esac
