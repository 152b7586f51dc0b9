/*
 * Builds a child's options from a Launch, starts it, waits for its end and returns what was
 * measured; a failed start or a non-zero exit code goes to Fail.
 */
#include "timed_process.h"

#include "built_programs.h"
#include "child_process.h"
#include "fail.h"

namespace bench {

harness::ProcessResult RunTimed(const Launch& launch) {
  using Output = harness::ChildOptions::Output;
  harness::ChildOptions options;
  // The path doubles as argv[0]: path "a" with args {"b"} gives {"a", "b"}.
  options.argv = {launch.path};
  options.argv.insert(options.argv.end(), launch.args.begin(),
                      launch.args.end());
  options.dir = launch.dir;
  options.input = harness::ChildOptions::Input::kFile;
  options.input_file = launch.input;
  // A pipe is read to its end and dropped: only its first byte is timed.
  options.out = launch.output.empty() ? Output::kDiscard : Output::kFile;
  options.out_file = launch.output;
  options.err = Output::kInherit;
  harness::ChildProcess child;
  if (!child.Start(options)) Fail(launch.path + ": " + child.error());
  const harness::ProcessResult& result = child.Wait(10 * 60 * 1000);
  if (result.exit_code != 0)
    Fail(launch.path + " in " + launch.dir + ": " + harness::Describe(result));
  // Returned by value, so the caller's copy outlives `child`.
  return result;
}

}  // namespace bench
