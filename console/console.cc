#include "console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "answer_editor.h"
#include "fd_key_source.h"
#include "key_decoder.h"
#include "output_buffer.h"
#include "run_end.h"
#include "terminal.h"

namespace catalogue {
namespace {

// Where the next answer comes from.
enum class Input {
  kTerminal,     // keys from a terminal, echoed
  kRedirected,   // bytes from standard input, silent
  kNeedTerminal, // redirected input ran out: the controlling terminal next
  kNone,         // no key to read: every answer ends at once, nothing echoed
};

void FlushOrEnd();

bool g_started = false;
bool g_only_for_a_screen = false;
Input g_input = Input::kRedirected;
OutputBuffer g_output(1);
FdKeySource g_terminal_bytes(FlushOrEnd);
FdKeySource g_redirected_bytes(FlushOrEnd);
KeyDecoder g_terminal_keys(g_terminal_bytes, KeyDecoder::Mode::kTerminal);
KeyDecoder g_redirected_keys(g_redirected_bytes, KeyDecoder::Mode::kRedirected);

// Output that can no longer be written: quietly, as SIGPIPE for a closed
// pipe, as a hang-up for a terminal that is gone; any other failure (a full
// disk, an I/O error) is said on the error output. 0 for the last.
int LostOutputSignal(int error) {
  if (error == EPIPE) return SIGPIPE;
  return terminal::OutputIsTerminal() ? SIGHUP : 0;
}

// Writes out what is held: 0, or the errno that stopped it. It waits as
// long as the reader takes (someone else's O_NONBLOCK too), as a blocking
// write would; a signal that ends the run ends it there (terminal::AtRest).
int FlushHeld() {
  for (;;) {
    int error;
    {
      terminal::AtRest rest;
      error = g_output.Flush();
    }
    if (error == EINTR) continue;  // a stop, or a write that took part
    if (error != EAGAIN && error != EWOULDBLOCK) return error;
    pollfd out = {1, POLLOUT, 0};
    terminal::AtRest rest;
    poll(&out, 1, -1);
  }
}

void FlushOrEnd() {
  int error = FlushHeld();
  if (error == 0) return;
  g_output.Discard();
  int sig = LostOutputSignal(error);
  if (sig != 0) EndRunBySignal(sig);
  EndRunOnOutputError(error);
}

// The last flush may not end the run again: output it cannot write sets
// how the run ends, and is dropped.
void FlushAtEnd() {
  int error = FlushHeld();
  if (error != 0 && LostOutputSignal(error) != 0)
    SetEndingSignal(LostOutputSignal(error));
  else if (error != 0)
    SetOutputError(error);
  g_output.Discard();
}

void Put(const char* bytes, std::size_t len) {
  static bool registered = false;
  if (!registered) {  // output shown before the console started
    registered = true;
    RegisterEndStep<FinishConsole>(EndStage::kRestoreTerminal);
  }
  while (len > 0) {
    std::size_t taken = g_output.Append(bytes, len);
    bytes += taken;
    len -= taken;
    if (len > 0) FlushOrEnd();
  }
}

class OutputEcho final : public EchoSink {
 public:
  void Echo(const char* bytes, std::size_t len) override { Put(bytes, len); }
};

void Read(char* field, std::size_t width, bool digits_only) {
  if (!g_started) StartConsole();
  terminal::AtRest rest;
  OutputEcho echo;
  for (;;) {
    switch (g_input) {
      case Input::kTerminal: {
        AnswerEditor editor(width, digits_only, false);
        if (EditAnswer(g_terminal_keys, editor, echo) == AnswerEnd::kInputEnd)
          EndRunBySignal(SIGHUP);  // the terminal is gone
        editor.StoreInto(field);
        return;
      }
      case Input::kRedirected: {
        AnswerEditor editor(width, digits_only, true);
        // A listing's pauses never wait for the terminal: with or without
        // one, the answers after this end at once.
        if (EditAnswer(g_redirected_keys, editor, echo) ==
            AnswerEnd::kInputEnd)
          g_input = g_only_for_a_screen ? Input::kNone : Input::kNeedTerminal;
        editor.StoreInto(field);
        return;
      }
      case Input::kNeedTerminal: {
        FlushOrEnd();  // what was shown reaches the screen before its mode changes
        int fd = terminal::OpenControlling();
        g_terminal_bytes.Attach(fd);
        g_input = fd >= 0 ? Input::kTerminal : Input::kNone;
        break;
      }
      case Input::kNone:
        // As Enter alone leaves the field, and nothing echoed: no key was
        // read, so whatever the output is, it holds only what was shown.
        return;
    }
  }
}

void Start(bool only_for_a_screen) {
  if (g_started) return;
  g_started = true;
  RegisterEndStep<FinishConsole>(EndStage::kRestoreTerminal);
  terminal::Start(only_for_a_screen);
  // With a screen, a listing waits at its pauses as every dialogue does.
  g_only_for_a_screen = only_for_a_screen && !terminal::OutputIsTerminal();
  int fd = terminal::KeyFd();
  if (fd >= 0) {
    g_terminal_bytes.Attach(fd);
    g_input = Input::kTerminal;
  } else if (g_only_for_a_screen && isatty(0) == 1) {
    g_input = Input::kNone;  // standard output is no screen to pace
  } else {
    g_redirected_bytes.Attach(0);
    g_input = Input::kRedirected;
  }
}

}  // namespace

void StartConsole() { Start(false); }

void StartListingConsole() { Start(true); }

void Show(const char* text, std::size_t len, LineEnd end) {
  terminal::AtRest rest;
  Put(text, len);
  if (end == LineEnd::kYes) Put("\r\n", 2);
}

void ReadAnswer(char* field, std::size_t width) { Read(field, width, false); }

void ReadDigit(char (&field)[1]) { Read(field, 1, true); }

// A signal that ends the run has already given the terminal back, so the
// output still held is dropped rather than written with the terminal's own
// line ends.
void FinishConsole() {
  if (EndingSignal() != 0) {
    g_output.Discard();
  } else {
    FlushAtEnd();
  }
  if (g_started) terminal::Finish();
}

}  // namespace catalogue
