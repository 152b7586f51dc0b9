#!/usr/bin/env bash
# Fails when any of the programs' sources but the statement wrappers hands
# text to a database: to the SQLite engine (sqlite3_prepare*, sqlite3_exec)
# or builds SQL text (sqlite3_*printf, sqlite3_str_*) anywhere but
# store/file/file_statement.h, or calls the server's client library with SQL
# (PQexec*, PQprepare, PQsend*, PQdescribe*) anywhere but
# store/server/server_statement.cc. Both wrappers take only SqlText, which only a
# string literal can make.
#   check_sql_calls.sh [TOP]
set -euo pipefail
top=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$top"
sources=(record store console dialogue add change delete list init)
status=0
check() {  # the one file allowed, the pattern
  local allowed=$1 pattern=$2 found
  found=$(grep -rlE "$pattern" "${sources[@]}" | sort)
  if [ "$found" != "$allowed" ]; then
    echo "SQL handed to a database outside $allowed:" >&2
    echo "$found" | grep -v "^$allowed\$" >&2
    status=1
  fi
}
check store/file/file_statement.h 'sqlite3_(prepare|exec|mprintf|vmprintf|snprintf|str_)'
# A call, not the library's table of names: the name and its parenthesis.
check store/server/server_statement.cc \
  '\bPQ(exec[A-Za-z]*|prepare|send[A-Za-z]*|describe[A-Za-z]*|escape[A-Za-z]*)\('
exit $status
