#!/usr/bin/env bash
# Builds the Debian package from a release build (build-package) and checks
# it: the six programs, the seven compressed manual pages, the README, the
# changelog and the copyright file; the programs linked with the system's
# shared SQLite and C++ runtime, which the package depends on; and lintian
# with no error and no warning. Prints one summary line; with --list also
# the package's fields, its contents and lintian's informational tags.
#   scripts/package.sh [--list]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/packages.sh"
need_packages "${BUILD_PACKAGES[@]}" dpkg-dev lintian

build="$top/build-package"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCATALOGUE_TESTS=OFF \
  -DCATALOGUE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) ||
  { cat "$build/cpack.log" >&2; echo "package: cpack failed" >&2; exit 1; }
deb=$(ls "$build"/*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
problems=()
doc=/usr/share/doc/tunez-catalogue
programs=(TINIT TUNEZ TUNEZCHG TUNEZDEL TLIST TLIST2)
for f in "${programs[@]/#//usr/bin/}" \
  /usr/share/man/man1/{TINIT,TUNEZ,TUNEZCHG,TUNEZDEL,TLIST,TLIST2}.1.gz \
  /usr/share/man/man5/tunez.dat.5.gz \
  "$doc"/{README.md,copyright,changelog.Debian.gz}; do
  grep -qx "$f" <<<"$contents" || problems+=("missing $f")
done

# The system's shared SQLite and C++ runtime, found by shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
depends_on=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in libc6 libsqlite3-0 libstdc++6; do
  grep -qxF "$lib" <<<"$depends_on" || problems+=("does not depend on $lib: $depends")
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked" "$unpacked.lintian"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for program in "${programs[@]}"; do
  needed=$(readelf -d "$unpacked/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for lib in libsqlite3.so.0 libstdc++.so.6; do
    grep -qx "$lib" <<<"$needed" || problems+=("$program does not load $lib")
  done
done

# Errors and warnings fail; informational tags are shown with --list.
# (As root lintian says on standard error that it would rather not be.)
set +e
tags=$(lintian --info --display-info --fail-on error,warning "$deb" 2>"$unpacked.lintian")
lintian_rc=$?
set -e
serious=$(grep -E '^[EW]: ' <<<"$tags" || true)
[ -z "$serious" ] || problems+=("lintian:" "$serious")
[ "$lintian_rc" -eq 0 ] || [ -n "$serious" ] ||
  problems+=("lintian failed (exit $lintian_rc): $(grep -v 'root privileges' "$unpacked.lintian")")
informational=$(grep -cE '^I: ' <<<"$tags" || true)

if [ "${1:-}" = "--list" ]; then
  dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends
  dpkg-deb -c "$deb"
  grep -E '^I: ' <<<"$tags" || true
fi
if [ ${#problems[@]} -gt 0 ]; then
  printf 'package: %s\n' "${problems[@]}" >&2
  exit 1
fi
files=$(grep -cv '/$' <<<"$contents")
echo "package: $(basename "$deb"), $files files, Depends: $depends; lintian: no error or warning ($informational informational)"
