#include "console.h"

#include <poll.h>

#include <cerrno>

#include "answer_editor.h"
#include "fd_key_source.h"
#include "key_decoder.h"
#include "output_buffer.h"
#include "run_end.h"
#include "terminal.h"

namespace catalogue {
namespace {

constexpr int kTerminalGoneExit = 129;  // as a hang-up
constexpr int kClosedOutputExit = 141;  // as SIGPIPE

// Where the next answer comes from.
enum class Input {
  kTerminal,     // keys from a terminal, echoed
  kRedirected,   // bytes from standard input, silent
  kNeedTerminal, // redirected input ran out: the controlling terminal next
  kNone,         // no input left: every answer ends at once
};

void FlushOrEnd();

bool g_started = false;
Input g_input = Input::kRedirected;
OutputBuffer g_output(1);
FdKeySource g_terminal_bytes(FlushOrEnd);
FdKeySource g_redirected_bytes(FlushOrEnd);
KeyDecoder g_terminal_keys(g_terminal_bytes, KeyDecoder::Mode::kTerminal);
KeyDecoder g_redirected_keys(g_redirected_bytes, KeyDecoder::Mode::kRedirected);

// Output that can no longer be written ends the run: quietly for a closed
// pipe, as a hang-up for a terminal that is gone.
void FlushOrEnd() {
  for (;;) {
    terminal::EndIfSignalled();
    int error = g_output.Flush();
    if (error == 0) return;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      terminal::WaitFor(1, POLLOUT, -1);
      continue;
    }
    g_output.Discard();
    bool terminal_gone = error != EPIPE && terminal::OutputIsTerminal();
    EndRun(terminal_gone ? kTerminalGoneExit : kClosedOutputExit);
  }
}

// The last flush may not end the run again; what cannot be written is lost.
void FlushAtEnd() {
  for (int tries = 0; !g_output.empty() && tries < 1000; ++tries) {
    int error = g_output.Flush();
    if (error == EINTR && terminal::PendingExitCode() == 0) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      pollfd out = {1, POLLOUT, 0};
      poll(&out, 1, 1000);
      continue;
    }
    if (error != 0) break;
  }
  g_output.Discard();
}

void Put(const char* bytes, std::size_t len) {
  static bool registered = false;
  if (!registered) {  // output shown before the console started
    registered = true;
    AtEnd(EndStage::kRestoreTerminal, FinishConsole);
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
  OutputEcho echo;
  for (;;) {
    switch (g_input) {
      case Input::kTerminal: {
        AnswerEditor editor(width, digits_only, false);
        if (EditAnswer(g_terminal_keys, editor, echo) == AnswerEnd::kInputEnd)
          EndRun(kTerminalGoneExit);
        editor.StoreInto(field);
        return;
      }
      case Input::kRedirected: {
        AnswerEditor editor(width, digits_only, true);
        if (EditAnswer(g_redirected_keys, editor, echo) == AnswerEnd::kInputEnd)
          g_input = Input::kNeedTerminal;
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
        return;  // as Enter alone, and nothing echoed
    }
  }
}

}  // namespace

void StartConsole() {
  if (g_started) return;
  g_started = true;
  AtEnd(EndStage::kRestoreTerminal, FinishConsole);
  terminal::Start();
  int fd = terminal::KeyFd();
  if (fd >= 0) {
    g_terminal_bytes.Attach(fd);
    g_input = Input::kTerminal;
  } else {
    g_redirected_bytes.Attach(0);
    g_input = Input::kRedirected;
  }
}

void Show(const char* text, std::size_t len, LineEnd end) {
  terminal::EndIfSignalled();
  Put(text, len);
  if (end == LineEnd::kYes) Put("\r\n", 2);
}

void ReadAnswer(char* field, std::size_t width) { Read(field, width, false); }

void ReadDigit(char (&field)[1]) { Read(field, 1, true); }

void UpperCase(char* field, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    if (field[i] >= 'a' && field[i] <= 'z') field[i] = field[i] - 'a' + 'A';
}

// A byte that is no digit counts as 0, so a counter that was never set
// still gets a number.
void AddDigit(char* digits, std::size_t width, int literal) {
  int carry = literal;
  for (std::size_t i = width; i-- > 0 && carry != 0;) {
    int digit = digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0;
    int sum = digit + carry;
    digits[i] = static_cast<char>('0' + sum % 10);
    carry = sum / 10;
  }
}

// A signal that ends the run has already given the terminal back, so the
// output still held is dropped rather than written with the terminal's own
// line ends. A signal that came before the end, or cut the last output
// short, is the way this run ends.
void FinishConsole() {
  if (terminal::PendingExitCode() != 0) {
    g_output.Discard();
  } else {
    FlushAtEnd();
  }
  if (g_started) terminal::Finish();
  SetEndingExitCode(terminal::PendingExitCode());
}

}  // namespace catalogue
