# Shared by ./run and ./test: install what is missing, then configure and build.

# Debian packages that building and running the programs need (./run).
CLIPRAY_PACKAGES=(
  cmake g++ pkg-config ninja-build
  zlib1g-dev libisal-dev libpng-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  qt6-base-dev qt6-translations-l10n libcli11-dev nlohmann-json3-dev
  nodejs npm xdg-utils ccache
)
# What the tests need besides (./test): GoogleTest, the benchmark library, the
# ffmpeg program for samples, clang for the fuzzers, a virtual display and a
# browser for the window and page tests, the tools that check the package, and
# the locale data for the tests under a Turkish locale, GNU Parallel with an
# ssh server and client for the runs over ssh.
CLIPRAY_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg clang clang-format libclang-rt-14-dev
  xvfb xauth x11-utils chromium
  dpkg-dev lintian locales devscripts bash-completion
  parallel openssh-server openssh-client
)

# Installs the packages named (default: those of CLIPRAY_PACKAGES) that are missing.
clipray_install_missing() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${CLIPRAY_PACKAGES[@]}")
  local missing=() pkg provided
  # Names that installed packages provide count as installed: a nodejs
  # package from elsewhere brings its own npm and conflicts with Debian's.
  provided=" $(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
    sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/(.*//; s/ //g' | tr '\n' ' ') "
  for pkg in "${wanted[@]}"; do
    [[ $provided == *" $pkg "* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The tests of names under a Turkish locale (where the lower case of "I" is not
# "i") need tr_TR.UTF-8; it is made when missing and the tests run as root.
clipray_make_test_locales() {
  locale -a 2>/dev/null | grep -qi '^tr_TR\.utf-\?8$' && return 0
  [ "$(id -u)" -eq 0 ] && command -v localedef >/dev/null || return 0
  localedef -i tr_TR -f UTF-8 tr_TR.UTF-8 2>/dev/null || true
}

# Compiled objects are kept in the user's ccache, keyed by paths relative to the
# checkout (the scripts run from its root), so another clone or worktree on this
# machine reuses them.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

clipray_build() {
  local dir=$1
  shift
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
