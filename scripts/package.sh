#!/usr/bin/env bash
# Builds the Debian package from a release build (build-package) and checks
# it: the six programs, the seven manual pages, the README and the licence,
# and no run-time dependency but the C library. Prints one summary line;
# with --list also the package's fields and contents.
#   scripts/package.sh [--list]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$top/scripts/packages.sh"
need_packages "${BUILD_PACKAGES[@]}" dpkg-dev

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
for f in /usr/bin/{TINIT,TUNEZ,TUNEZCHG,TUNEZDEL,TLIST,TLIST2} \
  /usr/share/man/man1/{TINIT,TUNEZ,TUNEZCHG,TUNEZDEL,TLIST,TLIST2}.1 \
  /usr/share/man/man5/tunez.dat.5 \
  /usr/share/doc/tunez-catalogue/{README.md,LICENSE}; do
  grep -qx "$f" <<<"$contents" || problems+=("missing $f")
done
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  libc6\ \(*\)) ;;
  *) problems+=("depends on more than the C library: $depends") ;;
esac

if [ "${1:-}" = "--list" ]; then
  dpkg-deb -f "$deb" Package Version Architecture Depends
  dpkg-deb -c "$deb"
fi
if [ ${#problems[@]} -gt 0 ]; then
  printf 'package: %s\n' "${problems[@]}" >&2
  exit 1
fi
files=$(grep -cv '/$' <<<"$contents")
echo "package: $(basename "$deb"), $files files, Depends: $depends"
