// Compiled by the tests, not linked: SqlText takes a string literal, and
// refuses (does not compile) text that the program could make or change.
#include "sql_text.h"

#ifdef FROM_LITERAL
constexpr catalogue::SqlText kSql = "SELECT 1";
constexpr char kTable[] = "SELECT 2";
constexpr catalogue::SqlText kFromTable = kTable;
#else
char g_typed[16] = "SELECT 1";  // what a user could have typed
catalogue::SqlText FromData() { return g_typed; }  // does not compile
#endif
