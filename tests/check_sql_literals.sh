#!/usr/bin/env bash
# Fails when SQL text could be formed at run time in the programs' sources
# (record/ store/ console/ dialogue/ add/ change/ delete/ list/ init/): every statement must be a
# string literal, or an element or member of a constexpr table of literals,
# and every value must be bound as a parameter.
#
#   check_sql_literals.sh [TOP]              check the tree at TOP
#   check_sql_literals.sh --self-test [TOP]  show that the check catches
#                                            each kind of violation, in
#                                            scratch copies of TOP
#
# What counts as SQL text: the second argument of sqlite3_prepare*() and
# sqlite3_exec(), and of every function that passes one of its own
# parameters on as that argument (found here, so SqliteStmt::Ready and the
# keyed file's Exec() are checked at each of their calls, and so would be
# any new wrapper). Allowed there: string literals (adjacent ones, and
# macros that stand for literals, too), a constexpr name or table whose
# initializer holds only literals (kSql[id]), a member of the loop variable
# of a range-for over such a table (object.sql), and `c ? A : B` with A and
# B allowed. sqlite3_mprintf and its kin, and the sqlite3_str_* builder, are
# refused wherever they appear.
set -euo pipefail

self_test=0
if [ "${1:-}" = "--self-test" ]; then
  self_test=1
  shift
fi
top=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
dirs=(record store console dialogue add change delete list init)

# The checker proper: awk over all sources at once. Prints one line per
# violation, "file:line: what".
read -r -d '' checker <<'AWK' || true
function push_tok(text, kind) {
  ntok++
  tok[ntok] = text; kind_of[ntok] = kind; line_of[ntok] = cur_line
  file_of[ntok] = cur_file
}
# Splits one file's text (comments and directives taken out) into tokens.
function tokenize(text,    i, n, c, d, j, start, delim, endmark) {
  n = length(text); i = 1; cur_line = 1
  while (i <= n) {
    c = substr(text, i, 1)
    if (c == "\n") { cur_line++; i++; continue }
    if (c ~ /[ \t\r\f\v]/) { i++; continue }
    d = substr(text, i, 2)
    if (d == "//") { while (i <= n && substr(text, i, 1) != "\n") i++; continue }
    if (d == "/*") {
      i += 2
      while (i <= n && substr(text, i, 2) != "*/") {
        if (substr(text, i, 1) == "\n") cur_line++
        i++
      }
      i += 2; continue
    }
    if (c == "R" && substr(text, i + 1, 1) == "\"") {  # raw string
      j = index(substr(text, i + 2), "(")
      delim = substr(text, i + 2, j - 1); endmark = ")" delim "\""
      start = i; i = i + 2 + j
      while (i <= n && substr(text, i, length(endmark)) != endmark) {
        if (substr(text, i, 1) == "\n") cur_line++
        i++
      }
      i += length(endmark); push_tok(substr(text, start, i - start), "str"); continue
    }
    if (c == "\"" || c == "'") {
      start = i; i++
      while (i <= n && substr(text, i, 1) != c) {
        if (substr(text, i, 1) == "\\") i++
        i++
      }
      i++
      push_tok(substr(text, start, i - start), c == "\"" ? "str" : "chr"); continue
    }
    if (c ~ /[A-Za-z_]/) {
      start = i
      while (i <= n && substr(text, i, 1) ~ /[A-Za-z0-9_]/) i++
      # an encoding prefix belongs to the literal after it (u8"...")
      if (substr(text, i, 1) == "\"" && substr(text, start, i - start) ~ /^(u8|u|U|L)$/) {
        c = "\""; i++
        while (i <= n && substr(text, i, 1) != c) {
          if (substr(text, i, 1) == "\\") i++
          i++
        }
        i++; push_tok(substr(text, start, i - start), "str"); continue
      }
      push_tok(substr(text, start, i - start), "id"); continue
    }
    if (c ~ /[0-9]/) {
      start = i
      while (i <= n && substr(text, i, 1) ~ /[0-9A-Za-z_.']/) i++
      push_tok(substr(text, start, i - start), "num"); continue
    }
    if (d == "::" || d == "->") { push_tok(d, "op"); i += 2; continue }
    push_tok(c, "op"); i++
  }
}
# Literal macros: #define NAME followed only by string literals or other
# literal macros.
function note_define(body,    name, rest, ok, m) {
  if (!match(body, /^[ \t]*#[ \t]*define[ \t]+[A-Za-z_][A-Za-z0-9_]*/)) return
  name = substr(body, RSTART, RLENGTH); sub(/^[ \t]*#[ \t]*define[ \t]+/, "", name)
  rest = substr(body, RSTART + RLENGTH)
  if (rest ~ /^\(/) return  # a function-like macro
  ok = 0
  while (1) {
    sub(/^[ \t]+/, "", rest)
    if (rest == "") break
    if (match(rest, /^"([^"\\]|\\.)*"/)) { ok = 1; rest = substr(rest, RLENGTH + 1); continue }
    if (match(rest, /^[A-Za-z_][A-Za-z0-9_]*/) && (substr(rest, 1, RLENGTH) in literal_macro)) {
      ok = 1; rest = substr(rest, RLENGTH + 1); continue
    }
    ok = 0; break
  }
  if (ok) literal_macro[name] = 1
}
function flush_file(    text) {
  if (cur_file == "") return
  tokenize(file_text)
  file_text = ""
}
FNR == 1 { flush_file(); cur_file = FILENAME; in_directive = 0; directive = "" }
{
  # Preprocessor directives (with continuations) are taken out of the
  # token stream; a #define is remembered when it stands for a literal.
  line = $0
  if (in_directive || line ~ /^[ \t]*#/) {
    directive = directive " " line
    in_directive = (line ~ /\\$/)
    if (!in_directive) {
      gsub(/\\/, " ", directive)
      note_define(directive)
      directive = ""
    }
    file_text = file_text "\n"
    next
  }
  file_text = file_text line "\n"
}
function is_string(i) { return kind_of[i] == "str" || (kind_of[i] == "id" && (tok[i] in literal_macro)) }
# The index of the token closing the bracket opened at i.
function closing(i,    depth, j, o, c) {
  o = tok[i]; c = (o == "(" ? ")" : o == "[" ? "]" : "}")
  depth = 0
  for (j = i; j <= ntok; j++) {
    if (tok[j] == "(" || tok[j] == "[" || tok[j] == "{") depth++
    else if (tok[j] == ")" || tok[j] == "]" || tok[j] == "}") { depth--; if (depth == 0) return j }
  }
  return ntok
}
# Whether the tokens lo..hi hold, at their own bracket level, token t.
function top_level_has(lo, hi, t,    j, depth) {
  depth = 0
  for (j = lo; j <= hi; j++) {
    if (depth == 0 && tok[j] == t) return j
    if (tok[j] == "(" || tok[j] == "[" || tok[j] == "{") depth++
    else if (tok[j] == ")" || tok[j] == "]" || tok[j] == "}") depth--
  }
  return 0
}
# A constexpr declaration in statement lo..hi: its name is a literal
# constant when everything after "=" is literals, numbers, braces and
# parentheses.
function note_constexpr(lo, hi,    j, eq, name, ok) {
  if (!top_level_has(lo, hi, "constexpr")) return
  eq = top_level_has(lo, hi, "=")
  if (!eq) return
  name = ""
  for (j = lo; j < eq; j++) {
    if (kind_of[j] == "id" && (tok[j + 1] == "=" || tok[j + 1] == "[")) { name = tok[j]; break }
  }
  if (name == "") return
  ok = 1
  for (j = eq + 1; j <= hi; j++) {
    if (is_string(j) || kind_of[j] == "num" || tok[j] ~ /^[{},;()]$/ || tok[j] == "nullptr" || tok[j] == "true" || tok[j] == "false") continue
    ok = 0; break
  }
  if (ok) literal_const[name] = 1
}
# Whether the argument lo..hi of a call in function f is allowed SQL text.
# A bare parameter of f makes f a wrapper ("param:<index>").
function sql_ok(lo, hi, f,    j, q, col, allstr) {
  while (lo < hi && tok[lo] == "(" && closing(lo) == hi) { lo++; hi-- }
  if (lo > hi) return "no"
  q = top_level_has(lo, hi, "?")
  if (q) {
    col = top_level_has(q + 1, hi, ":")
    if (!col) return "no"
    if (sql_ok(q + 1, col - 1, f) == "yes" && sql_ok(col + 1, hi, f) == "yes") return "yes"
    return "no"
  }
  allstr = 1
  for (j = lo; j <= hi; j++) if (!is_string(j)) { allstr = 0; break }
  if (allstr) return "yes"
  if (lo == hi && kind_of[lo] == "id" && (tok[lo] in literal_const)) return "yes"
  if (kind_of[lo] == "id" && (tok[lo] in literal_const) && tok[lo + 1] == "[") {
    j = closing(lo + 1)
    if (j == hi) return "yes"
    if (j + 2 == hi && tok[j + 1] == "." && kind_of[hi] == "id") return "yes"
  }
  if (lo + 2 == hi && kind_of[lo] == "id" && tok[lo + 1] == "." && kind_of[hi] == "id" &&
      ((f SUBSEP tok[lo]) in loop_table)) return "yes"
  if (lo == hi && kind_of[lo] == "id" && ((f SUBSEP tok[lo]) in param_index))
    return "param:" param_index[f, tok[lo]]
  return "no"
}
END {
  flush_file()
  # Pass 1: scopes, functions with their parameters, constexpr literals,
  # range-for variables, and every call made inside a function.
  nscope = 0; stmt = 1; nfunc = 0; ncall = 0
  for (i = 1; i <= ntok; i++) {
    if (i > 1 && file_of[i] != file_of[i - 1]) { nscope = 0; stmt = i }
    t = tok[i]
    infunc = 0
    for (s = nscope; s >= 1; s--) if (scope_kind[s] == "func") { infunc = scope_func[s]; break }
    if (t == "{") {
      kindk = "block"; fname = ""
      if (top_level_has(stmt, i - 1, "=") || tok[i - 1] == "=" || tok[i - 1] == "(" || tok[i - 1] == "," || tok[i - 1] == "return") {
        kindk = "init"
      } else if (!infunc) {
        if (top_level_has(stmt, i - 1, "namespace") || (tok[stmt] == "extern" && kind_of[stmt + 1] == "str")) {
          kindk = "ns"
        } else if (tok[stmt] == "enum" || top_level_has(stmt, i - 1, "enum")) {
          kindk = "enum"
        } else if ((k = top_level_has(stmt, i - 1, "class")) || (k = top_level_has(stmt, i - 1, "struct")) || (k = top_level_has(stmt, i - 1, "union"))) {
          if (!top_level_has(stmt, i - 1, "(")) {
            kindk = "class"; fname = ""
            for (j = k + 1; j < i; j++) {
              if (tok[j] == ":" || tok[j] == "final" || tok[j] == "{") break
              if (kind_of[j] == "id") fname = tok[j]
            }
          }
        }
        if (kindk == "block" && (p = top_level_has(stmt, i - 1, "("))) {
          kindk = "func"
          fname = tok[p - 1]
          fclass = ""
          if (tok[p - 2] == "::") fclass = tok[p - 3]
          else for (s = nscope; s >= 1; s--) if (scope_kind[s] == "class") { fclass = scope_name[s]; break }
          nfunc++
          func_name[nfunc] = fname; func_class[nfunc] = fclass
          # parameters: the last identifier of each, before any default
          q = closing(p); idx = 1; last = ""; seen_eq = 0
          for (j = p + 1; j <= q; j++) {
            if (j == q || (tok[j] == "," && !top_level_has(p + 1, j - 1, "(") )) {
              if (last != "") param_index[nfunc, last] = idx
              idx++; last = ""; seen_eq = 0; continue
            }
            if (tok[j] == "=") seen_eq = 1
            if (!seen_eq && kind_of[j] == "id") last = tok[j]
          }
        }
      }
      nscope++; scope_kind[nscope] = kindk; scope_name[nscope] = fname
      scope_func[nscope] = (kindk == "func" ? nfunc : infunc)
      if (kindk != "init") stmt = i + 1
      continue
    }
    if (t == "}") {
      if (nscope > 0) { wasinit = (scope_kind[nscope] == "init"); nscope-- } else wasinit = 0
      if (!wasinit) stmt = i + 1
      continue
    }
    if (t == ";") {
      ininit = (nscope > 0 && scope_kind[nscope] == "init")
      if (!ininit) { note_constexpr(stmt, i - 1); stmt = i + 1 }
      continue
    }
    if (!infunc) continue
    # for (<decl> name : table)
    if (t == "for" && tok[i + 1] == "(") {
      q = closing(i + 1)
      c = top_level_has(i + 2, q - 1, ":")
      if (c && c + 1 == q - 1 && (tok[c + 1] in literal_const) && kind_of[c - 1] == "id")
        loop_table[infunc, tok[c - 1]] = 1
      continue
    }
    if (kind_of[i] == "id" && tok[i + 1] == "(" && t !~ /^(if|for|while|switch|return|sizeof|alignof|decltype|catch)$/) {
      ncall++
      call_name[ncall] = t; call_at[ncall] = i; call_func[ncall] = infunc
      call_form[ncall] = (tok[i - 1] == "." || tok[i - 1] == "->") ? "member" : (tok[i - 1] == "::" ? "qualified" : "plain")
      call_qual[ncall] = (call_form[ncall] == "qualified") ? tok[i - 2] : ""
      # argument bounds
      q = closing(i + 1); n = 0; lo = i + 2; depth = 0
      for (j = i + 2; j <= q; j++) {
        if (j < q && (tok[j] == "(" || tok[j] == "[" || tok[j] == "{")) depth++
        else if (j < q && (tok[j] == ")" || tok[j] == "]" || tok[j] == "}")) depth--
        else if (j == q || (depth == 0 && tok[j] == ",")) {
          if (j > lo || n > 0) { n++; arg_lo[ncall, n] = lo; arg_hi[ncall, n] = j - 1 }
          lo = j + 1
        }
      }
      call_nargs[ncall] = n
    }
  }
  # Pass 2: check each call of a sink; a function that hands its own
  # parameter on as SQL becomes a sink too, until no new one appears.
  split("sqlite3_prepare sqlite3_prepare_v2 sqlite3_prepare_v3 sqlite3_prepare16 sqlite3_prepare16_v2 sqlite3_prepare16_v3 sqlite3_exec", engine, " ")
  nsink = 0
  for (e in engine) { nsink++; sink_name[nsink] = engine[e]; sink_arg[nsink] = 2; sink_class[nsink] = ""; sink_engine[nsink] = 1 }
  done = 0
  while (!done) {
    done = 1
    for (c = 1; c <= ncall; c++) {
      for (s = 1; s <= nsink; s++) {
        if (call_name[c] != sink_name[s]) continue
        if ((c SUBSEP s) in checked) continue
        f = call_func[c]
        if (sink_engine[s]) {
          if (call_form[c] == "member") continue
        } else if (sink_class[s] == "") {
          if (call_form[c] == "member") continue
        } else {
          if (call_form[c] == "plain" && func_class[f] != sink_class[s]) continue
          if (call_form[c] == "qualified" && call_qual[c] != sink_class[s]) continue
        }
        checked[c, s] = 1
        a = sink_arg[s]
        if (call_nargs[c] < a) continue  # another overload
        verdict = sql_ok(arg_lo[c, a], arg_hi[c, a], f)
        where = file_of[call_at[c]] ":" line_of[call_at[c]]
        text = ""
        for (j = arg_lo[c, a]; j <= arg_hi[c, a]; j++) text = text (text == "" ? "" : " ") tok[j]
        if (verdict == "yes") { if (verbose) print "ok: " where ": " call_name[c] "(... " text " ...)" > "/dev/stderr"; continue }
        if (verdict ~ /^param:/) {
          key = func_name[f] SUBSEP func_class[f]
          if (!(key in wrapper)) {
            wrapper[key] = 1; nsink++
            sink_name[nsink] = func_name[f]; sink_class[nsink] = func_class[f]
            sink_arg[nsink] = substr(verdict, 7) + 0; sink_engine[nsink] = 0
            if (verbose) print "wrapper: " (func_class[f] == "" ? "" : func_class[f] "::") func_name[f] " passes argument " sink_arg[nsink] " on as SQL (" where ")" > "/dev/stderr"
            done = 0
          }
          continue
        }
        print where ": SQL text that is not a literal: " call_name[c] "(... " text " ...)"
        bad++
      }
    }
  }
  # Formatting into SQL, anywhere.
  for (i = 1; i <= ntok; i++)
    if (kind_of[i] == "id" && tok[i] ~ /^sqlite3_(v?mprintf|v?snprintf|str_[A-Za-z0-9_]+|str_new)$/) {
      print file_of[i] ":" line_of[i] ": " tok[i] " formats text at run time"
      bad++
    }
  exit (bad > 0 ? 1 : 0)
}
AWK

# Checks the tree at $1; prints the violations; status 1 when there are any.
check_tree() {
  local root=$1
  local files=()
  local d
  for d in "${dirs[@]}"; do
    [ -d "$root/$d" ] || continue
    while IFS= read -r -d '' f; do files+=("$f"); done < <(
      find "$root/$d" -type f \( -name '*.cc' -o -name '*.h' -o -name '*.cpp' \
        -o -name '*.hpp' -o -name '*.c' -o -name '*.inc' \) -print0 | sort -z)
  done
  if [ ${#files[@]} -eq 0 ]; then
    echo "no sources under $root" >&2
    return 2
  fi
  (cd "$root" && awk -v verbose="${VERBOSE:-0}" "$checker" "${files[@]#"$root"/}")
}

if [ $self_test -eq 0 ]; then
  if out=$(check_tree "$top"); then
    echo "SQL text: literals only, in ${dirs[*]}"
    exit 0
  fi
  echo "$out"
  echo "SQL text must be literal; bind values as parameters." >&2
  exit 1
fi

# --self-test: the clean tree passes; each injected violation, alone in a
# scratch copy, fails and is named.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  local d
  for d in "${dirs[@]}"; do
    [ -d "$top/$d" ] && cp -r "$top/$d" "$scratch/tree/$d"
  done
}
copy
if ! out=$(check_tree "$scratch/tree"); then
  echo "self-test: the clean copy does not pass:"
  echo "$out"
  exit 1
fi

# Each violation: a file name in store/, and its text.
violations=(
  'mprintf|char* q = sqlite3_mprintf("SELECT * FROM listem WHERE title = %Q", t); (void)q;'
  'snprintf into SQL|char q[64]; sqlite3_snprintf(64, q, "DELETE FROM listem WHERE number = %s", n);'
  'string builder|sqlite3_str* b = sqlite3_str_new(db); sqlite3_str_appendf(b, "x");'
  'exec of a built string|std::string sql = std::string("DELETE FROM ") + name; sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);'
  'prepare of a buffer|char sql[100]; sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);'
  'Ready with a built string|SqliteStmt s; s.Ready(db, text.c_str());'
  'Exec with a variable|const char* q = choice; Exec(db, q);'
  'wrapper of a wrapper|static int Run(sqlite3* db, const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr); } void Caller(sqlite3* db, std::string& s) { Run(db, s.data()); }'
  'ternary with a variable|Exec(db, ok ? "COMMIT" : other);'
  'non-literal table|const char* kMutable[] = {"SELECT 1"}; void UseIt(sqlite3* db) { sqlite3_exec(db, kMutable[0], nullptr, nullptr, nullptr); }'
)
failures=0
for v in "${violations[@]}"; do
  name=${v%%|*}
  code=${v#*|}
  copy
  # Placed inside a function in the keyed file layer (or at namespace
  # scope when it defines functions of its own).
  if [[ $code == static* || $code == const\ char\*\ kMutable* ]]; then
    printf '\nnamespace catalogue {\n%s\n}  // namespace catalogue\n' "$code" >>"$scratch/tree/store/keyed_file.cc"
  else
    printf '\nnamespace catalogue {\nvoid InjectedViolation(sqlite3* db, const char* t, const char* n, const std::string& name, const std::string& text, const char* choice, bool ok, const char* other, sqlite3_stmt* stmt) {\n%s\n}\n}  // namespace catalogue\n' "$code" >>"$scratch/tree/store/keyed_file.cc"
  fi
  if out=$(check_tree "$scratch/tree"); then
    echo "self-test: not caught: $name"
    failures=$((failures + 1))
  else
    echo "self-test: caught: $name: ${out%%$'\n'*}"
  fi
done
[ $failures -eq 0 ] || exit 1
echo "self-test: the clean tree passes and all ${#violations[@]} violations are caught"
