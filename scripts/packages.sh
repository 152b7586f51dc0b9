# shellcheck shell=bash
# Sourced by ./run, ./test, ./benchmark and the scripts: makes sure the
# Debian packages the build needs are present. As root it installs what is
# missing; otherwise it names the missing packages and stops.
need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null &&
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { echo "apt-get could not install: ${missing[*]}" >&2; exit 1; }
}

# What the programs need to build.
BUILD_PACKAGES=(cmake g++ make libsqlite3-dev libpq-dev)
# The tests: GoogleTest, fault injection, the fuzz targets (libFuzzer comes
# with clang's runtime), the manual page checks, the sqlite3 shell that the
# README's commands use, the Debian package build and its check, a
# terminal emulator whose screen a test reads back, a FUSE filesystem
# that stands for a network share, the PostgreSQL server that the tests
# start for the catalogue on a server, the tool that makes the CA and
# certificates of its TLS, the pooler put in front of it, and the tools
# that join two network namespaces and cut the link between.
TEST_PACKAGES=(libgtest-dev fiu-utils clang libclang-rt-dev groff-base man-db
  sqlite3 dpkg-dev debhelper lintian tmux bindfs postgresql openssl pgbouncer
  iproute2 nftables)
