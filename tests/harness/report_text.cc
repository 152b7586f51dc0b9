/*
 * Builds the two-line failure report and checks captured error output against it. Builder and
 * checker share the same text pieces, so a change of wording reaches both; the check leaves only
 * the call site open.
 */
#include "report_text.h"

#include "escaped.h"
#include "screen_text.h"

namespace harness {
namespace {

const std::string kSecondStart = "KFE0001: Error detected at offset ";

// Padded also cuts, so a name longer than 8 bytes loses its end.
std::string SecondEnd(const std::string& program) {
  return " in segment 01 of program " + Padded(program, 8) + "\r\n";
}

bool IsSite(const std::string& text) {
  return text.size() == 4 &&
         text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

}  // namespace

std::string ReportFirstLine(const std::string& status) {
  return "KFE0002: File status " + status + " on C:TUNEZ.DAT\r\n";
}

std::string Report(const std::string& status, const std::string& program,
                   const std::string& site) {
  return ReportFirstLine(status) + kSecondStart + site + SecondEnd(program);
}

std::string ReportProblems(const std::string& err, const std::string& status,
                           const std::string& program) {
  std::string first = ReportFirstLine(status);
  if (err.compare(0, first.size(), first) != 0)
    return "the first line is not " + Escaped(first) + " in " + Escaped(err);
  std::string second = err.substr(first.size());
  std::string end = SecondEnd(program);
  // The length is tested first, which keeps the substr and compare calls after it in range: 34
  // bytes of start, 4 of site and 36 of end make 74. Extra text after the second line fails here
  // too.
  if (second.size() != kSecondStart.size() + 4 + end.size() ||
      second.compare(0, kSecondStart.size(), kSecondStart) != 0 ||
      !IsSite(second.substr(kSecondStart.size(), 4)) ||
      second.compare(kSecondStart.size() + 4, std::string::npos, end) != 0)
    return "the second line is not " + Escaped(kSecondStart + "XXXX" + end) +
           " in " + Escaped(err);
  return "";
}

}  // namespace harness
