# shellcheck shell=bash
# Shared set-up of scripts/run and scripts/test: the packages the build needs,
# then an incremental build. Sourced, not run.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The build's jobs: JOBS when set, else one a processor.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number of jobs, not '$jobs'" >&2
  exit 2
fi

# What building and playing the game needs, and what its tests and
# benchmarks need besides.
game_packages=(cmake g++ make pkg-config python3 libsdl2-dev libx11-dev libpng-dev console-setup-linux)
test_packages=(libgtest-dev libbenchmark-dev)
# The world table's server (ormen-server): its HTTP library, JSON, the two
# databases (PostgreSQL's server for the tests that start one), the
# verifiers' sandbox and the replays' hash.
server_packages=(libboost-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libpq-dev postgresql-15
                 libseccomp-dev libssl-dev)
# shellcheck disable=SC2034  # used by the scripts that source this
build_packages=("${game_packages[@]}" "${test_packages[@]}" "${server_packages[@]}")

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
  # Another install running holds the package manager's lock: wait for it
  # (up to five minutes) rather than fail at once.
  local wait_for_lock=(-o DPkg::Lock::Timeout=300)
  local log
  log=$(mktemp)
  if ! "${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq >"$log" 2>&1 ||
     ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -qq \
         --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Installing ${missing[*]} failed, as printed above" >&2
    exit 1
  fi
  rm -f "$log"
}

# Configures and builds the folder $1 with the CMake options that follow;
# with BUILD_TARGETS set (words), only those targets; with CONFIGURE_WITH set
# (a command such as emcmake), cmake's configure step runs under it. It configures once, and
# again when the cache holds another value of an option -DNAME=VALUE given.
# The configure step's messages are shown only when it fails.
build_in() {
  local dir=$1
  shift
  local cache=$repo_root/$dir/CMakeCache.txt
  local configure=false
  if [ ! -f "$cache" ]; then
    configure=true
  else
    local option name
    for option in "$@"; do
      [[ $option == -D*=* ]] || continue
      name=${option#-D}
      grep -qxF -e "${name%%=*}:BOOL=${name#*=}" -e "${name%%=*}:STRING=${name#*=}" "$cache" ||
        configure=true
    done
  fi
  if $configure; then
    echo "Configuring $dir"
    local log
    log=$(mktemp)
    local under=()
    [ -n "${CONFIGURE_WITH:-}" ] && under=("$CONFIGURE_WITH")
    if ! "${under[@]}" cmake -S "$repo_root" -B "$repo_root/$dir" "$@" >"$log" 2>&1; then
      cat "$log" >&2
      rm -f "$log" "$repo_root/$dir/CMakeCache.txt"
      return 1
    fi
    rm -f "$log"
  fi
  local targets=()
  local target
  for target in ${BUILD_TARGETS:-}; do
    targets+=(--target "$target")
  done
  cmake --build "$repo_root/$dir" -j "$jobs" "${targets[@]}"
}
