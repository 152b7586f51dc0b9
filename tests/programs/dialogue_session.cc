#include "dialogue_session.h"

#include <gtest/gtest.h>

#include "escaped.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;

void ExpectSession(const char* program, const DialogueSession& s, Kind kind) {
  TestCatalogue catalogue(kind);
  catalogue.Make(*s.catalogue);
  ProcessResult r = catalogue.Run(program, s.input);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.exit_code) << "signal " << r.term_signal;
  EXPECT_EQ(Escaped(s.out), Escaped(r.out));
  EXPECT_EQ("", r.err);
  EXPECT_EQ(s.rows, catalogue.Items());
  EXPECT_EQ("ok", catalogue.Integrity());
}
