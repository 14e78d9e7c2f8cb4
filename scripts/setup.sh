# Shared set-up of scripts/run and scripts/test: the packages the build needs,
# then an incremental build. Sourced, not run.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

build_packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libpng-dev libgtest-dev
                libbenchmark-dev console-setup-linux)

# Installs the packages that are missing, through apt-get.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "Ormen needs these packages, and this machine has no apt-get to install them:" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# Configures (once) and builds the folder $1 with the CMake options that follow.
build_in() {
  local dir=$1
  shift
  if [ ! -f "$repo_root/$dir/CMakeCache.txt" ]; then
    cmake -S "$repo_root" -B "$repo_root/$dir" "$@"
  fi
  cmake --build "$repo_root/$dir" -j "$jobs"
}
