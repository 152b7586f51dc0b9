#!/usr/bin/env bash
# Builds the Debian source and binary packages from a copy of the tree in
# build-package/ (dpkg-buildpackage writes beside the tree it builds, so the
# checkout and its parent stay as they are), then checks them: the build
# dependencies present, the six programs and tunez-move stripped and linked
# with the system's shared SQLite and C++ runtime, the pages and the README
# compressed, and lintian on both packages (pedantic, informational tags
# shown, experimental too) with no tag but those debian/ overrides with a
# reason.
# Build-Depends checked against the headers and libraries the build read.
# Prints one summary line; with --list also the package's fields, its
# contents and the tags overridden.
#   [CATALOGUE_MAINTAINER="Name <address>"] scripts/package.sh [--list]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() {
  cat <<'USAGE'
usage: scripts/package.sh [--list]
Builds the Debian source and binary packages in build-package/ and checks
them (lintian included); --list also prints the package's fields, its files
and the lintian tags overridden. CATALOGUE_MAINTAINER="Name <address>"
names the maintainer of what it builds.
USAGE
}
case "${1:-}" in
  "" | --list) ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac
. "$top/scripts/packages.sh"
need_packages "${BUILD_PACKAGES[@]}" dpkg-dev debhelper lintian

# The maintainer the packages name; the default is the one in debian/.
maintainer=${CATALOGUE_MAINTAINER:-}
if [ -n "$maintainer" ] &&
  ! grep -qxE '[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>' <<<"$maintainer"; then
  echo "package: CATALOGUE_MAINTAINER is not 'Name <user@host.domain>': $maintainer" >&2
  exit 2
fi

version=$(cd "$top" && dpkg-parsechangelog -S Version)
out="$top/build-package"
tree="$out/tunez-catalogue-$version"
rm -rf "$out"
mkdir -p "$tree"
# The tracked and new files of the checkout, without its builds and
# catalogues; out of git, the tree without what .gitignore names.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -C "$tree" -xf -
else
  (cd "$top" && tar --exclude='./build*' --exclude='./.cache' --exclude='./.git' \
    --exclude=tunez.dat --exclude=tunez.dat-journal --exclude=tunez.dat-wal \
    --exclude=tunez.dat-shm --exclude='*.swp' -cf - .) | tar -C "$tree" -xf -
fi
if [ -n "$maintainer" ]; then
  # The source's maintainer, and the signature of the newest entry.
  escaped=$(sed 's/[&|\\]/\\&/g' <<<"$maintainer")
  sed -i "s|^Maintainer: .*|Maintainer: $escaped|" "$tree/debian/control"
  sed -i "0,/^ -- .*  /s|^ -- .*  | -- $escaped  |" "$tree/debian/changelog"
fi

log="$out/dpkg-buildpackage.log"
(cd "$tree" && dpkg-checkbuilddeps && DEB_BUILD_OPTIONS="parallel=$(nproc)" \
  dpkg-buildpackage -us -uc) >"$log" 2>&1 ||
  { grep -E -A4 'Error|error:' "$log" | head -n 60 >&2; echo "package: dpkg-buildpackage failed (log: $log)" >&2; exit 1; }
changes=$(ls "$out"/tunez-catalogue_"$version"_*.changes)
deb=$(ls "$out"/tunez-catalogue_"$version"_*.deb)
dsc=$out/tunez-catalogue_$version.dsc

problems=()
# Build-Depends names exactly what the build used beside the compiler's
# own packages: every header and library it read from the system comes
# from a package named there, and each -dev package named was read.
used=$(find "$tree"/obj-* \( -name '*.o.d' -o -name link.txt \) -exec cat {} + |
  tr ' \\' '\n\n' | grep -E '^/usr/(include|lib)/' | sort -u |
  xargs -r dpkg -S 2>/dev/null | sed 's/[:,].*//' | sort -u)
build_depends=$(cd "$tree" && sed -n '/^Build-Depends:/,/^[A-Z]/p' debian/control |
  sed 's/^Build-Depends://; /^[A-Z]/d' | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep .)
for pkg in $used; do
  case $pkg in libc6-dev | linux-libc-dev | libstdc++-*-dev | libgcc-*-dev) continue ;; esac
  grep -qxF "$pkg" <<<"$build_depends" || problems+=("the build used $pkg, which Build-Depends does not name")
done
for pkg in $(grep -- '-dev$' <<<"$build_depends"); do
  grep -qxF "$pkg" <<<"$used" || problems+=("Build-Depends names $pkg, which the build did not use")
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
doc=/usr/share/doc/tunez-catalogue
programs=(TINIT TUNEZ TUNEZCHG TUNEZDEL TLIST TLIST2 tunez-move)
for f in "${programs[@]/#//usr/bin/}" \
  /usr/share/man/man1/{TINIT,TUNEZ,TUNEZCHG,TUNEZDEL,TLIST,TLIST2,tunez-move}.1.gz \
  /usr/share/man/man5/tunez.dat.5.gz \
  "$doc"/{README.md.gz,copyright,changelog.gz}; do
  grep -qx "$f" <<<"$contents" || problems+=("missing $f")
done
grep -q '^Source: tunez-catalogue$' "$dsc" || problems+=("no source package $dsc")
[ "$(dpkg-deb -f "$deb" Maintainer)" = "${maintainer:-$(cd "$top" && sed -n 's/^Maintainer: //p' debian/control)}" ] ||
  problems+=("the package names $(dpkg-deb -f "$deb" Maintainer) as maintainer")
# The licence as the checkout holds it.
diff <(sed -n '/^Permission/,$p' "$top/LICENSE") \
  <(sed -n '/^ Permission/,$p' "$tree/debian/copyright" | sed 's/^ //; s/^\.$//') >/dev/null ||
  problems+=("debian/copyright does not hold the text of LICENSE")

# The system's shared SQLite and C++ runtime, found by dh_shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
depends_on=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in libc6 libsqlite3-0 libstdc++6; do
  grep -qxF "$lib" <<<"$depends_on" || problems+=("does not depend on $lib: $depends")
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for program in "${programs[@]}"; do
  binary="$unpacked/usr/bin/$program"
  needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for lib in libsqlite3.so.0 libstdc++.so.6; do
    grep -qx "$lib" <<<"$needed" || problems+=("$program does not load $lib")
  done
  # Loaded at run time only for a catalogue on a server.
  ! grep -q '^libpq' <<<"$needed" || problems+=("$program links the server's client library")
  ! readelf -S "$binary" | grep -qE '\.(comment|debug_info|symtab)\b' ||
    problems+=("$program is not stripped")
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw libpq5 <<<"$recommends" || problems+=("does not recommend libpq5: $recommends")

# Every tag fails but those an override in debian/ justifies.
# (As root lintian says on standard error that it would rather not be.)
set +e
tags=$(lintian --pedantic --display-experimental --info --display-info --show-overrides "$changes" 2>"$unpacked/lintian.err")
lintian_rc=$?
set -e
shown=$(grep -E '^[EWIPX]: ' <<<"$tags" || true)
[ -z "$shown" ] || problems+=("lintian:" "$shown")
[ "$lintian_rc" -eq 0 ] || [ -n "$shown" ] ||
  problems+=("lintian failed (exit $lintian_rc): $(grep -v 'root privileges' "$unpacked/lintian.err")")
overridden=$(grep -cE '^O: ' <<<"$tags" || true)

if [ "${1:-}" = "--list" ]; then
  dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends Recommends
  dpkg-deb -c "$deb"
  grep -E '^O: ' <<<"$tags" || true
fi
if [ ${#problems[@]} -gt 0 ]; then
  printf 'package: %s\n' "${problems[@]}" >&2
  exit 1
fi
files=$(grep -cv '/$' <<<"$contents")
echo "package: $(basename "$dsc") and $(basename "$deb"), $files files, Depends: $depends; lintian: no tag ($overridden overridden)"
