#!/usr/bin/env bash
# Fails when any of the programs' sources but the statement wrapper hands
# text to the engine (sqlite3_prepare*, sqlite3_exec) or builds SQL text
# (sqlite3_*printf, sqlite3_str_*). The wrapper takes only SqlText, which
# only a string literal can make.
#   check_sql_calls.sh [TOP]
set -euo pipefail
top=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$top"
found=$(grep -rlE 'sqlite3_(prepare|exec|mprintf|vmprintf|snprintf|str_)' \
  record store console dialogue add change delete list init | sort)
if [ "$found" != "store/sqlite_stmt.h" ]; then
  echo "SQL handed to the engine outside store/sqlite_stmt.h:" >&2
  echo "$found" | grep -v '^store/sqlite_stmt.h$' >&2
  exit 1
fi
