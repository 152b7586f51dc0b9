#include "file_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "escaped.h"
#include "process_result.h"
#include "report_text.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::ReportProblems;

void ExpectReport(const ProcessResult& r, const char* status,
                  const char* program, bool reason) {
  EXPECT_EQ(99, r.exit_code) << harness::Describe(r);
  EXPECT_EQ("", Escaped(r.out));
  std::string err = r.err;
  if (reason) {
    std::size_t first = err.find("\r\n");
    std::size_t second =
        first == std::string::npos ? first : err.find("\r\n", first + 2);
    ASSERT_NE(std::string::npos, second) << Escaped(r.err);
    std::string third = err.substr(second + 2);
    err.erase(second + 2);
    EXPECT_TRUE(third.size() > 2 && third.substr(third.size() - 2) == "\r\n" &&
                std::all_of(third.begin(), third.end() - 2,
                            [](char c) { return c >= 0x20 && c < 0x7F; }))
        << "no third line of the server's reason: " << Escaped(r.err);
  }
  EXPECT_EQ("", ReportProblems(err, status, program));
}

std::string ThirdLine(const std::string& err) {
  std::size_t first = err.find('\n');
  std::size_t second = first == std::string::npos ? first : err.find('\n', first + 1);
  if (second == std::string::npos) return "";
  std::string rest = err.substr(second + 1);
  return rest.substr(0, rest.find('\r'));
}
