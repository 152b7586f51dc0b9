// Arguments: every program answers --help, -h and --version and refuses
// anything else, without opening the catalogue or reading a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "escaped.h"
#include "pty_harness.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProgramPath;

namespace {

const char* const kPrograms[] = {"TINIT",    "TUNEZ", "TUNEZCHG",
                                 "TUNEZDEL", "TLIST", "TLIST2"};

// Bytes waiting on standard input: a program that reads a key takes them.
constexpr char kPending[] = "N\r";

// The defaults describe a run that never started: RunWithArgs returns them when a pipe or the
// spawn fails, and -1 matches none of the exit codes expected in these tests.
struct ArgRun {
  int exit_code = -1;
  bool timed_out = false;
  std::string out, err;
  std::string stdin_left;  // what was still unread on standard input
};

// Reads until end of file or an error. End of file comes only when the last write end of the pipe
// is closed, so the caller must close its own copy first.
std::string Drain(int fd) {
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    got.append(buf, static_cast<std::size_t>(n));
  return got;
}

// Runs `program` with `args` in `dir`, in a session of its own, with
// kPending on a standard input pipe whose write end stays open, so a read
// would block and the bytes it did not read can be collected afterwards.
ArgRun RunWithArgs(const std::string& dir, const char* program,
                   const std::vector<std::string>& args) {
  ArgRun r;
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the pipe ends from staying open in the program under their original numbers.
  // The copies made by adddup2 below don't carry the flag, so descriptors 0, 1 and 2 survive.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    return r;
  // sizeof counts the closing NUL, so one less leaves the two bytes N and carriage return. They
  // fit in the pipe's buffer, so this write needs no reader yet.
  if (write(in[1], kPending, sizeof kPending - 1) !=
      static_cast<ssize_t>(sizeof kPending - 1))
    return r;
  std::string path = ProgramPath(program);
  // The program sees its bare name as argv[0], while path locates the file to run. The pointers
  // refer into args, which must stay unchanged until the spawn, and a null pointer ends the list.
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The program is looked up after this change of directory, so a relative path from ProgramPath
  // would be resolved from dir.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A new session has no controlling terminal, so the program can't turn to the tester's terminal
  // for a key.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(),
                            environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return r;
  // The parent's write ends must go before the Drain calls, which would otherwise wait forever for
  // end of file.
  close(out[1]);
  close(err[1]);
  int status = 0;
  // waitpid gives 0 while the program still runs, so this checks about every 10 ms and gives up
  // after some 10 seconds. Output is collected only after the end: a program that wrote more than
  // a pipe holds would block and count as timed out.
  for (int waited_ms = 0; waitpid(pid, &status, WNOHANG) == 0; waited_ms += 10) {
    if (waited_ms >= 10000) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    // With no descriptors to watch, poll is simply a 10 ms sleep.
    poll(nullptr, 0, 10);
  }
  // A program ended by a signal, such as the kill above, keeps exit code -1.
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = Drain(out[0]);
  r.err = Drain(err[0]);
  // The parent still holds the read end, so bytes the program left unread are kept after it ends;
  // closing the write end lets Drain finish.
  close(in[1]);
  r.stdin_left = Drain(in[0]);
  for (int fd : {in[0], out[0], err[0]}) close(fd);
  return r;
}

enum class Answer { kHelp, kVersion, kRefused };

struct ArgCase {
  std::vector<std::string> args;
  Answer answer;
  const char* named;  // the argument a refusal names
};

// With two arguments the second is the one named, even where each would be accepted alone. Case
// matters, and an empty string still counts as an argument.
const ArgCase kCases[] = {
    {{"--help"}, Answer::kHelp, ""},
    {{"-h"}, Answer::kHelp, ""},
    {{"--version"}, Answer::kVersion, ""},
    {{"--frobnicate"}, Answer::kRefused, "--frobnicate"},
    {{"catalogue"}, Answer::kRefused, "catalogue"},
    {{"--help", "extra"}, Answer::kRefused, "extra"},
    {{"-h", "-h"}, Answer::kRefused, "-h"},
    {{"--version", "--help"}, Answer::kRefused, "--help"},
    {{"--HELP"}, Answer::kRefused, "--HELP"},
    {{""}, Answer::kRefused, ""},
};

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  // Quotes keep an empty argument visible as ''; --help and extra become '--help' 'extra'.
  for (const std::string& a : args) s += (s.empty() ? "'" : " '") + a + "'";
  return s;
}

void ExpectAnswer(const char* program, const ArgCase& c, const ArgRun& r) {
  const std::string name = program;
  // This leaves only ExpectAnswer; the caller still checks the catalogue and goes on to the next
  // case.
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(kPending, r.stdin_left) << "standard input was read";
  switch (c.answer) {
    case Answer::kHelp:
      EXPECT_EQ(0, r.exit_code);
      EXPECT_EQ("", r.err);
      // Position 0 means the help must begin with the usage line; the searches below accept their
      // text anywhere.
      EXPECT_EQ(0u, r.out.find("Usage: " + name + " [--help | --version]\n"))
          << r.out;
      EXPECT_NE(std::string::npos, r.out.find("TUNEZ_CATALOGUE")) << r.out;
      EXPECT_NE(std::string::npos, r.out.find("tunez.dat in the current directory"))
          << r.out;
      EXPECT_NE(std::string::npos, r.out.find("Manual: man " + name + " ")) << r.out;
      EXPECT_TRUE(!r.out.empty() && r.out.back() == '\n');
      break;
    case Answer::kVersion:
      EXPECT_EQ(0, r.exit_code);
      EXPECT_EQ("", r.err);
      // CATALOGUE_VERSION has to be a string literal, because it is joined to its neighbours at
      // compile time.
      EXPECT_EQ(name + " " CATALOGUE_VERSION "\n", r.out);
      break;
    case Answer::kRefused:
      EXPECT_EQ(2, r.exit_code);
      EXPECT_EQ("", r.out);
      EXPECT_EQ(name + ": unexpected argument '" + c.named +
                    "'; it takes none (see " + name + " --help)\n",
                r.err);
      break;
  }
}

TEST(ProgramArgs, AnsweredWithoutTouchingAPopulatedCatalogue) {
  TempDir dir;
  MakeCatalogue(dir, {{"00001", "ABBEY ROAD", "LP", "THE BEATLES"},
                      {"00002", "BLUE TRAIN", "CD", "JOHN COLTRANE"}});
  // Both are taken once, before the first run, so a change made by one run also fails the runs
  // after it.
  const std::string before = ReadFileBytes(dir.File());
  const std::string listing = dir.Listing();
  for (const char* program : kPrograms) {
    for (const ArgCase& c : kCases) {
      SCOPED_TRACE(std::string(program) + " " + Joined(c.args));
      ExpectAnswer(program, c, RunWithArgs(dir.path(), program, c.args));
      EXPECT_EQ(before, ReadFileBytes(dir.File())) << "tunez.dat changed";
      EXPECT_EQ(listing, dir.Listing());
    }
  }
}

TEST(ProgramArgs, AnsweredWithoutCreatingACatalogue) {
  TempDir dir;
  for (const char* program : kPrograms) {
    for (const ArgCase& c : kCases) {
      SCOPED_TRACE(std::string(program) + " " + Joined(c.args));
      ExpectAnswer(program, c, RunWithArgs(dir.path(), program, c.args));
      EXPECT_EQ("", dir.Listing()) << "a file was created";
    }
  }
}

// An argument is shown on one line whatever its bytes: controls and other
// bytes outside printable ASCII as \xHH, and a long one cut short.
TEST(ProgramArgs, RefusalShowsAHostileArgumentSafely) {
  TempDir dir;
  struct Hostile {
    // The backslash is escaped too, so a typed \x07 can't look like a real control byte. The
    // 200-byte argument keeps its first 64 bytes and gets three dots.
    std::string arg, shown;
  } cases[] = {
      {"\x1b]0;owned\a\r\nX", "\\x1B]0;owned\\x07\\x0D\\x0AX"},
      {"caf\xc3\xa9", "caf\\xC3\\xA9"},
      {"a\\b", "a\\x5Cb"},
      {std::string(200, 'x'), std::string(64, 'x') + "..."},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(Escaped(h.arg));
    ArgRun r = RunWithArgs(dir.path(), "TUNEZ", {h.arg});
    EXPECT_EQ(2, r.exit_code);
    EXPECT_EQ("TUNEZ: unexpected argument '" + h.shown +
                  "'; it takes none (see TUNEZ --help)\n",
              r.err);
  }
  EXPECT_EQ("", dir.Listing());
}

// Help that cannot be written is not a success, and says why.
TEST(ProgramArgs, HelpToAFullDeviceFails) {
  TempDir dir;
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    // Appended a piece at a time: GCC's -Wrestrict misreads `"'" + path`
    // in a Release build.
    std::string err = dir.File("err.txt");
    std::string command = "'";
    command += ProgramPath(program);
    // Writes to /dev/full fail with ENOSPC. The error output goes to a file because std::system
    // hands back only the status.
    command += "' --help >/dev/full 2>'";
    command += err;
    command += "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_EQ(std::string(program) + ": standard output: " +
                  std::strerror(ENOSPC) + "\n",
              ReadFileBytes(err));
  }
}

// At a terminal the settings stay as they were and the help reaches it.
TEST(ProgramArgs, AtATerminalTheSettingsStay) {
  TempDir dir;
  for (const char* program : kPrograms) {
    for (const char* arg : {"--help", "--bogus"}) {
      SCOPED_TRACE(std::string(program) + " " + arg);
      PtyOptions options;
      options.cwd = dir.path();
      options.args = {arg};
      PtyProcess pty;
      ASSERT_TRUE(pty.Start(ProgramPath(program), options)) << pty.error();
      PtyExit end = pty.Wait();
      EXPECT_TRUE(end.exited);
      // arg[2] is the first letter after the dashes: h in --help expects 0, b in --bogus expects
      // 2.
      EXPECT_EQ(arg[2] == 'h' ? 0 : 2, end.code);
      termios after;
      ASSERT_TRUE(pty.Settings(&after));
      EXPECT_TRUE(SameSettings(pty.initial_settings(), after));
      // The usage line and the refusal both contain the program's name, so one search serves both
      // arguments.
      EXPECT_NE(std::string::npos, pty.output().find(program)) << Visible(pty.output());
    }
  }
  EXPECT_EQ("", dir.Listing());
}

}  // namespace
