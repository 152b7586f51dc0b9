/*
 * Checks a failed run by exit code, output and report, going on after a mismatch so one run shows
 * them together.
 */
#include "file_report.h"

#include <gtest/gtest.h>

#include "escaped.h"
#include "process_result.h"
#include "report_text.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::ReportProblems;

void ExpectReport(const ProcessResult& r, const char* status,
                  const char* program) {
  EXPECT_EQ(99, r.exit_code) << harness::Describe(r);
  EXPECT_EQ("", Escaped(r.out));
  EXPECT_EQ("", ReportProblems(r.err, status, program));
}
