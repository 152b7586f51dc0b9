#!/usr/bin/env bash
# Follows the README as a newcomer would: every ```sh and ```console block
# in order, in one shell, in a fresh copy of the tree, as a normal user
# (a throwaway one when the test runs as root), with no terminal and no
# standard input. A ```text block right after a block is the output that
# block must print, exactly. After each block every catalogue that an
# earlier block made must still be there with all its items, unless the
# block says that it empties one. `./test` lines are not run: they are
# this test's own caller.
#
# The console blocks hold root's commands, each a `sudo` line, and only
# those. They run in the test's own server (CATALOGUE_TEST_SERVER, whose
# superuser stands for `sudo -u postgres`); a package to install is
# unpacked into the test's own folder and put on the PATH, and the other
# packages to install must be installed already.
#
#   readme_test.sh README SOURCE_DIR
# CATALOGUE_README_KEEP=1 keeps the scratch folder (the copy, each block's
# output and the catalogues' items after it) and names it.
set -uo pipefail
readme=$1
source_dir=$2

server=${CATALOGUE_TEST_SERVER:-}
[ -n "$server" ] && [ -f "$server/port" ] ||
  { echo "no test server (CATALOGUE_TEST_SERVER) for the README's server blocks"; exit 1; }

scratch=$(mktemp -d /tmp/tunez-readme.XXXXXX)
user=""
# useradd and userdel one at a time, beside the other tests' users.
user_lock=/run/lock/tunez-sharing-users.lock
[ -d /run/lock ] || user_lock=/tmp/tunez-sharing-users.lock
cleanup() {
  if [ -n "${CATALOGUE_README_KEEP:-}" ]; then
    echo "kept: $scratch"
  else
    rm -rf "$scratch"
  fi
  if [ -n "$user" ]; then
    (flock 9; userdel "$user") 9>"$user_lock"
  fi
}
trap cleanup EXIT
chmod 0755 "$scratch"
home=$scratch/home
checkout=$home/tunez-catalogue
results=$scratch/results
mkdir -p "$checkout" "$scratch/tmp" "$results"
# The tracked and new files of the tree, without its builds.
(cd "$source_dir" &&
  git ls-files -z --cached --others --exclude-standard 2>/dev/null |
  xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -cf -) | tar -C "$checkout" -xf - ||
  { echo "could not copy the source tree $source_dir"; exit 1; }

# The blocks as records: kind ("sh", "console", "text" or "other"), the
# line count, then the lines; "prose" 0 for text between blocks.
blocks_of() {
  awk '
    /^```/ {
      if (kind != "") { print kind; print n; for (i = 1; i <= n; i++) print line[i]; kind = ""; next }
      kind = substr($0, 4)
      if (kind != "sh" && kind != "console" && kind != "text") kind = "other"
      n = 0; next
    }
    kind != "" { line[++n] = $0; next }
    /[^ ]/ { print "prose"; print 0 }
  ' "$readme"
}

# What the reader's shell runs: a prelude, then each block with its output
# kept and every catalogue's items written down after it.
script=$scratch/readme.sh
cat >"$script" <<'PRELUDE'
set -e -o pipefail
# The items of every catalogue the README made, one line each, and a line
# for each catalogue itself: its files below the scratch folder, and the
# databases of this user's role on the test server.
__snapshot() {
  local f db schema
  {
    find "$__scratch" -path '*/build*' -prune -o -type f -name '*.dat' -print | sort |
      while IFS= read -r f; do
        sqlite3 -readonly "file:$f?readonly_shm=1" \
          "SELECT '$f|'; SELECT '$f|' || CAST(number AS TEXT) || '|' || hex(title) FROM listem
             WHERE number <> CAST('00000' AS BLOB)" 2>/dev/null || true
      done
    PGUSER=postgres psql -XAt -d postgres -c "SELECT datname FROM pg_database
        WHERE pg_get_userbyid(datdba) = '$USER' ORDER BY 1" 2>/dev/null |
      while IFS= read -r db; do
        PGUSER=postgres psql -XAt -d "$db" -c "SELECT table_schema FROM information_schema.tables
            WHERE table_name = 'listem' ORDER BY 1" 2>/dev/null |
          while IFS= read -r schema; do
            PGUSER=postgres psql -XAt -d "$db" -c "SELECT '$db/$schema|' UNION ALL
              SELECT '$db/$schema|' || convert_from(number, 'UTF8') || '|' || encode(title, 'hex')
              FROM \"$schema\".listem WHERE number <> '00000'" 2>/dev/null || true
          done
      done
  } | sort >"$__results/$1.snapshot"
}
# Root's commands, as the test can run them.
sudo() {
  case "$1" in
    apt-get | apt)
      local verb=$2 pkg
      shift 2
      for pkg in "$@"; do
        case $pkg in
          -*) ;;
          *.deb)
            [ "$verb" = install ] || { echo "sudo $verb $pkg: not in this test" >&2; return 1; }
            dpkg-deb -x "$pkg" "$__scratch/root"
            PATH="$__scratch/root/usr/bin:$PATH"
            ;;
          tunez-catalogue)
            [ "$verb" = remove ] || { echo "sudo $verb $pkg: not in this test" >&2; return 1; }
            rm -rf "$__scratch/root"
            ;;
          *)
            [ "$verb" = install ] || { echo "sudo $verb $pkg: not in this test" >&2; return 1; }
            dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
              { echo "sudo apt-get install: $pkg is not installed on this machine" >&2; return 1; }
            ;;
        esac
      done
      ;;
    -u)
      [ "$2" = postgres ] || { echo "sudo -u $2: not in this test" >&2; return 1; }
      shift 2
      PGUSER=postgres "$@"
      ;;
    *)
      echo "sudo $*: not in this test" >&2
      return 1
      ;;
  esac
}
__snapshot 0
PRELUDE

index=0
misplaced=0
declare -A kinds=() bodies=() expected=() empties=()
last=""  # the block a text block would belong to
while IFS= read -r kind && IFS= read -r count; do
  body=""
  for ((i = 0; i < count; i++)); do
    IFS= read -r l
    body+="$l"$'\n'
  done
  case $kind in
    sh | console)
      index=$((index + 1))
      # Root's commands stand apart, so a reader sees which need it.
      if [ "$kind" = sh ] && grep -qE '^sudo ' <<<"$body"; then
        echo "block $index runs sudo: root's commands go in a console block"
        misplaced=1
      elif [ "$kind" = console ] && grep -qvE '^(sudo |$)' <<<"$body"; then
        echo "block $index, a console block, holds a command that does not need root"
        misplaced=1
      fi
      kinds[$index]=$kind
      bodies[$index]=$body
      grep -qw empties <<<"$body" && empties[$index]=1
      {
        echo "echo $index >\"\$__results/current\""
        echo "{"
        printf '%s' "$body" | grep -v -E '^\./test( |$)' || true
        echo "} >\"\$__results/$index.out\" 2>\"\$__results/$index.err\""
        echo "__snapshot $index"
      } >>"$script"
      last=$index
      ;;
    text)
      [ -n "$last" ] && expected[$last]=${body%$'\n'}
      last=""
      ;;
    *) last="" ;;
  esac
done < <(blocks_of)
echo 'echo done >"$__results/current"' >>"$script"
[ "$index" -gt 0 ] || { echo "README has no shell block"; exit 1; }
[ "$misplaced" -eq 0 ] || exit 1

# As a normal user: a throwaway one, made and removed here, under root.
as_reader=()
if [ "$(id -u)" -eq 0 ]; then
  user=tzreadme$$
  (flock 9; useradd -M -N -d "$home" -s /bin/bash "$user") 9>"$user_lock" ||
    { user=""; echo "could not make the README's user"; exit 1; }
  chown -R "$user:" "$scratch"
  as_reader=(runuser -u "$user" --)
  reader=$user
else
  reader=$(id -un)
fi

(cd "$checkout" && setsid -w "${as_reader[@]}" env -i HOME="$home" USER="$reader" LOGNAME="$reader" \
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TMPDIR="$scratch/tmp" \
  PGHOST="$server" PGPORT="$(cat "$server/port")" \
  __scratch="$scratch" __results="$results" bash "$script" </dev/null >/dev/null 2>"$results/shell.err")
rc=$?

failed=0
reached=$(cat "$results/current" 2>/dev/null || echo 0)
for ((n = 1; n <= index; n++)); do
  name="block $n (${kinds[$n]})"
  if [ "$reached" != done ] && [ "$n" -eq "$reached" ]; then
    echo "$name failed with exit code $rc:"
    printf '%s' "${bodies[$n]}" | sed 's/^/  $ /'
    sed 's/^/  ! /' "$results/$n.err" "$results/shell.err" 2>/dev/null | tail -n 30
    failed=1
    break
  fi
  if [ -n "${expected[$n]+set}" ]; then
    out=$(cat "$results/$n.out")
    if [ "$out" != "${expected[$n]}" ]; then
      echo "$name printed:"
      printf '%s\n' "$out" | sed 's/^/  | /'
      echo "the README shows:"
      printf '%s\n' "${expected[$n]}" | sed 's/^/  | /'
      failed=1
    fi
  fi
  lost=$(comm -23 "$results/$((n - 1)).snapshot" "$results/$n.snapshot")
  if [ -n "$lost" ] && [ -z "${empties[$n]:-}" ]; then
    echo "$name, which says it empties nothing, lost catalogues or items made before it:"
    printf '%s\n' "$lost" | sed "s|$scratch/||; s/^/  - /"
    printf '%s' "${bodies[$n]}" | sed 's/^/  $ /'
    failed=1
  fi
done
exit "$failed"
