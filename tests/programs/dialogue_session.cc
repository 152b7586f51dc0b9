/*
 * Takes one session from a fresh catalogue through a single program run to the checks on its
 * result and file.
 */
#include "dialogue_session.h"

#include <gtest/gtest.h>

#include "escaped.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::RunProgram;

void ExpectSession(const char* program, const DialogueSession& s) {
  TempDir dir;
  MakeCatalogue(dir, *s.catalogue);
  ProcessResult r = RunProgram(dir.path(), program, s.input);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.exit_code) << "signal " << r.term_signal;
  // Both sides are escaped so a mismatch prints control bytes visibly.
  EXPECT_EQ(Escaped(s.out), Escaped(r.out));
  EXPECT_EQ("", r.err);
  EXPECT_EQ(s.rows, Items(dir.File()));
  EXPECT_EQ("ok", IntegrityCheck(dir.File()));
}
