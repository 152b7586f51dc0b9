// The end of a run by a file failure, as the programs report it.
#pragma once

#include <string>

#include "run_program.h"

// Checks exit code 99, nothing on standard output, and exactly the two
// report lines on the error output: "KFE0002: File status <status> on
// C:TUNEZ.DAT", then a call site (four hex digits) in `program`, its name
// padded with spaces to 8. With `reason`, a third line follows that gives
// the server's reason: printable ASCII, one line.
void ExpectReport(const harness::ProcessResult& r, const char* status,
                  const char* program, bool reason = false);

// The report's third line, the server's reason, without its line end; ""
// when there is none.
std::string ThirdLine(const std::string& err);
