// The two lines a file failure ends a run with, on standard error:
//   KFE0002: File status 35 on C:TUNEZ.DAT
//   KFE0001: Error detected at offset 0010 in segment 01 of program TUNEZ
// with the program's name padded to 8 and each line ending with CR LF.
#pragma once

#include <string>

namespace harness {

// The first line, for `status` ("35").
std::string ReportFirstLine(const std::string& status);

// Both lines, for a failure at call site `site` (four hex digits).
std::string Report(const std::string& status, const std::string& program,
                   const std::string& site);

// Empty when `err` is exactly the report of `status` in `program`, from any
// call site; else what differs.
std::string ReportProblems(const std::string& err, const std::string& status,
                           const std::string& program);

}  // namespace harness
