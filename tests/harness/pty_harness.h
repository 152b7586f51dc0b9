// Runs a program on a fresh pseudo-terminal, as a user at a terminal would:
// a test types bytes, sends signals, reads back every byte the program wrote
// (exactly, as the terminal got them) and reads the terminal's settings
// before, during and after the run. Linux only.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

struct PtyOptions {
  std::string cwd;                // empty: the test's own directory
  std::vector<std::string> args;  // after the program name
  enum class Input { kPty, kFile, kClosed };
  Input input = Input::kPty;
  std::string input_file;  // for Input::kFile
  // Standard output into a pipe (see ReadPipe); error output stays the pty.
  bool output_pipe = false;
  // Else, when set, standard output into this file, made or emptied.
  std::string output_file;
  // False: the program runs in a session of its own with no controlling
  // terminal, so /dev/tty cannot be opened (as under setsid in CI).
  bool controlling = true;
  // Runs the program under a small job-control leader, as from an
  // interactive shell: Ctrl-Z really stops it, and Resume() puts it back
  // in the foreground or the background. Closing the master is not for
  // this mode.
  bool job_control = false;
  // Bytes typed at the terminal before the program starts (the terminal is
  // then still in its own mode, so the kernel echoes them): printable bytes
  // and line ends. The program starts once the whole echo is back.
  std::string typed_ahead;
  // Signals set to SIG_IGN before the program starts; every other signal
  // has its default action.
  std::vector<int> ignored;
  // Signals blocked when the program starts; every other one is let in.
  std::vector<int> blocked;
};

// True when two terminal settings are the same in every flag and control
// character: what a program must leave behind.
bool SameSettings(const termios& a, const termios& b);

// True when this machine gives out pseudo-terminals at all. A test may skip
// where it does not; anywhere else a program that fails to start at one is
// a failure, never a skip.
bool PseudoTerminalsAvailable();

// Starts a program at a pseudo-terminal (`started` is the start call) and
// ends the test where it did not start: skipped where the machine has no
// pseudo-terminals, failed anywhere else.
#define PTY_START_OR_SKIP(started, process)                          \
  do {                                                               \
    if (!(started)) {                                                \
      if (!PseudoTerminalsAvailable())                               \
        GTEST_SKIP() << "no pseudo-terminal: " << (process).error(); \
      FAIL() << "the program did not start at a pseudo-terminal: "   \
             << (process).error();                                   \
    }                                                                \
  } while (false)

struct PtyExit {
  bool exited = false;  // and then `code`
  int code = -1;
  int signal = 0;  // the signal that killed it
  bool timed_out = false;
};

class PtyProcess {
 public:
  static constexpr int kDeadlineMs = 10000;

  PtyProcess() = default;
  ~PtyProcess();  // kills and reaps whatever is left
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Starts `path`. False, with error(), when the pty or process could not be
  // set up (a test may then skip).
  bool Start(const std::string& path, const PtyOptions& options = {});
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  // Types bytes at the terminal.
  bool Send(const std::string& bytes);

  // Reads until `needle` appears after the read position, then moves the
  // read position past it. False at the deadline or when output ended.
  bool WaitFor(const std::string& needle, int timeout_ms = kDeadlineMs);

  // Every byte read from the terminal so far.
  const std::string& output() const { return output_; }

  // The terminal's settings: as they were before the program started, and
  // now (false once the master is closed).
  const termios& initial_settings() const { return initial_; }
  bool Settings(termios* now) const;
  // Reads output until `done(settings)` holds or the deadline passes.
  bool WaitSettings(bool (*done)(const termios&), int timeout_ms = kDeadlineMs);

  bool Signal(int sig);
  // Closes the terminal's master side: the program's terminal hangs up.
  void CloseMaster();

  // Reads the output until the program ends and the terminal has nothing
  // left; kills it at the deadline.
  PtyExit Wait(int timeout_ms = kDeadlineMs);

  // From /proc: true once the program is blocked in the kernel (such as in
  // a wait for a key), or blocked in a poll with a time limit (such as the
  // wait for the byte after an ESC). False at the deadline, or when /proc
  // does not tell.
  bool WaitSleeping(int timeout_ms = kDeadlineMs);
  // From /proc: true while the program has not ended.
  bool Running() const;
  // From /proc, without reading any output: true once the program is
  // blocked in a write to its descriptor `fd` (a full pipe).
  bool WaitBlockedWriting(int fd, int timeout_ms = kDeadlineMs);
  bool WaitTimedPoll(int timeout_ms = kDeadlineMs);
  // True once `sig`, sent with Signal(), is no longer pending: the program
  // has taken it (a wait that an event ended at the same moment may not
  // have seen it as EINTR otherwise).
  bool WaitSignalTaken(int sig, int timeout_ms = kDeadlineMs);

  // Job control only. The signal that stopped the program, or 0 when it
  // ended or the deadline passed.
  int WaitStopped(int timeout_ms = kDeadlineMs);
  // Continues a stopped program, in the foreground (the terminal is given
  // to it first) or in the background; true once it has continued.
  bool Resume(bool foreground, int timeout_ms = kDeadlineMs);

  // Output pipe only: reads until at least `count` bytes came, then gives
  // them all; ClosePipe() closes the reading end.
  std::string ReadPipe(std::size_t count, int timeout_ms = kDeadlineMs);
  void ClosePipe();

 private:
  struct Event {
    char kind;  // P pid, S stopped, C continued, X exited, K killed
    int value;
  };

  void Pump(int timeout_ms);
  bool TypeAhead(const std::string& keys);
  bool NextEvent(Event* event, int timeout_ms);
  void Reap(int status);
  void KillAll();

  std::string error_;
  pid_t pid_ = -1;     // the program
  pid_t child_ = -1;   // the forked child: the program, or the leader
  bool job_control_ = false;
  bool reaped_ = false;
  PtyExit exit_;
  int master_ = -1;
  bool master_ended_ = false;
  int pipe_ = -1;
  int status_ = -1;   // leader's events
  int command_ = -1;  // to the leader
  termios initial_ = {};
  std::string output_;
  std::size_t read_position_ = 0;
  std::string pipe_output_;
  std::string event_bytes_;
  std::deque<Event> events_;
};

// Bytes with control and non-ASCII bytes made visible (\r \n \a \b \xHH),
// for readable comparisons: the harness's Escaped().
std::string Visible(const std::string& bytes);
