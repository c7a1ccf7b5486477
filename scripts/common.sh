# Shared by the scripts: configure and build in ./build (or $TAVREN_BUILD_DIR).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${TAVREN_BUILD_DIR:-$root/build}"
jobs="${TAVREN_JOBS:-$(nproc)}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout's parent, so clones and worktrees side by
# side share one cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Tests are headless; the program uses the desktop when there is one.
headless() {
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
}

configure_and_build() {
  "$here/setup"
  local extra=()
  [[ -n "${TAVREN_SANITIZE:-}" ]] && extra+=("-DTAVREN_SANITIZE=$TAVREN_SANITIZE")
  cmake -S "$root" -B "$build" -G Ninja "${extra[@]}" >/dev/null
  cmake --build "$build" -j "$jobs" "$@"
}
