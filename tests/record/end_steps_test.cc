// The end of a run runs every step registered with it, in its stage and in
// the order registered, each once: there is no bound to drop one past.
#include <gtest/gtest.h>
#include <unistd.h>

#include "run_end.h"

namespace catalogue {
namespace {

template <char kName>
void Step() {
  const char name = kName;
  if (write(2, &name, 1) != 1) _exit(1);
}

[[noreturn]] void RegisterAndEnd() {
  RegisterEndStep<Step<'f'>>(EndStage::kCloseFiles);
  RegisterEndStep<Step<'1'>>(EndStage::kRestoreTerminal);
  RegisterEndStep<Step<'2'>>(EndStage::kRestoreTerminal);
  RegisterEndStep<Step<'1'>>(EndStage::kRestoreTerminal);  // kept once
  RegisterEndStep<Step<'3'>>(EndStage::kRestoreTerminal);
  RegisterEndStep<Step<'4'>>(EndStage::kRestoreTerminal);
  RegisterEndStep<Step<'5'>>(EndStage::kRestoreTerminal);
  RegisterEndStep<Step<'6'>>(EndStage::kRestoreTerminal);
  RegisterEndStep<Step<'g'>>(EndStage::kCloseFiles);
  EndRun(3);
}

TEST(EndSteps, EveryStepRunsOnceInItsStageAndOrder) {
  EXPECT_EXIT(RegisterAndEnd(), testing::ExitedWithCode(3), "^123456fg$");
}

}  // namespace
}  // namespace catalogue
