#include "file_report.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

void ExpectReport(const RunResult& r, const char* status,
                  const char* program) {
  EXPECT_EQ(99, r.exit_code);
  EXPECT_EQ("", Escaped(r.out));
  std::string first =
      std::string("KFE0002: File status ") + status + " on C:TUNEZ.DAT\r\n";
  ASSERT_GE(r.err.size(), first.size()) << Escaped(r.err);
  EXPECT_EQ(Escaped(first), Escaped(r.err.substr(0, first.size())));
  std::string padded = std::string(program) + "        ";
  std::regex second(
      "KFE0001: Error detected at offset [0-9A-F]{4} in segment 01 of "
      "program " +
      padded.substr(0, 8) + "\r\n");
  EXPECT_TRUE(std::regex_match(r.err.substr(first.size()), second))
      << Escaped(r.err);
}
