// Programs run with less and less memory (a data-segment limit): once a run
// gets as far as its own code, a file operation that finds no memory ends
// with the "30" report and exit code 99, never with an abort, and the
// catalogue stays sound. Below some limit the loader itself cannot start
// the program (exit 127, or a crash before the program's code runs); those
// runs say nothing about the file layer.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "child_process.h"
#include "escaped.h"
#include "report_text.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::ChildProcess;
using harness::Escaped;
using harness::InDir;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::ReportProblems;

namespace {

struct Program {
  const char* name;
  const char* input;
};

class OutOfMemory : public testing::TestWithParam<Program> {};

TEST_P(OutOfMemory, EndsWithTheReportNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  std::printf("the address sanitizer needs more memory than any limit here "
              "leaves: not run in this build\n");
  GTEST_SKIP() << "not under the address sanitizer";
#endif
  const Program& program = GetParam();
  TempDir made;
  std::vector<PlacedItem> items;
  for (int i = 1; i <= 2000; ++i)
    items.push_back({std::to_string(10000 + i), "TITLE " + std::to_string(i),
                     "CD", "ARTIST " + std::to_string(i)});
  MakeCatalogue(made, items);
  std::string sound = ReadFileBytes(made.File());

  int reports = 0, normal = 0, never_started = 0;
  bool started_once = false;
  for (int kib = 96; kib <= 1056; kib += 24) {
    SCOPED_TRACE(testing::Message() << program.name << " with " << kib
                                    << " KiB of data");
    TempDir dir;
    WriteFileBytes(dir.File(), sound);
    ChildProcess run;
    ASSERT_TRUE(run.Start(InDir(dir.path(),
                                {"/usr/bin/prlimit",
                                 "--data=" + std::to_string(kib * 1024),
                                 ProgramPath(program.name)})));
    run.Send(program.input);
    ProcessResult end = run.Wait(10000);
    ASSERT_FALSE(end.timed_out);
    // TINIT's emptying is done with the seed, inside TUNEZ1.
    bool reported =
        end.exit_code == 99 &&
        (ReportProblems(run.err(), "30", program.name).empty() ||
         (std::string(program.name) == "TINIT" &&
          ReportProblems(run.err(), "30", "TUNEZ1").empty()));
    bool done = end.exit_code == 0 && run.err().empty();
    bool loader_gave_up = end.exit_code == 127 || end.term_signal == SIGSEGV;
    if (!started_once && loader_gave_up) {
      ++never_started;  // the loader or the C library gave up first
      continue;
    }
    started_once = true;
    EXPECT_TRUE(reported || done)
        << "exit " << end.exit_code << ", signal " << end.term_signal << ": "
        << Escaped(run.err());
    reports += reported;
    normal += done;
    EXPECT_EQ("ok", IntegrityCheck(dir.File()));
  }
  std::printf("%s: %d runs could not start, %d ended with the report, %d "
              "normally\n",
              program.name, never_started, reports, normal);
  EXPECT_GT(reports, 0) << "no limit made a file operation run out";
  EXPECT_GT(normal, 0) << "no limit was enough";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OutOfMemory,
    testing::Values(Program{"TINIT", ""}, Program{"TUNEZ", "T\rCD\rA\rN\r"},
                    Program{"TUNEZCHG", "T\rY\r3\rB\r0\r"},
                    Program{"TLIST", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
