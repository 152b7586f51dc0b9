/*
 * Runs a program inside a private tmux server and reads back what tmux drew. Each request is a
 * separate tmux client that finds the server through one socket path, so Start has to set the
 * binary and the socket first. WaitFor polls Text until the wanted words show, and ColumnOf has
 * tmux search the drawn screen. A failed command leaves its message in error_.
 */
#include "tmux_screen.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "child_process.h"

namespace {

constexpr int kCommandMs = 10000;

// For "/usr/bin:/bin" the passes start at 0 and 9; the next start, 14, is past the size of 13 and
// ends the loop.
std::string FindOnPath(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string file = dirs.substr(start, end - start) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    start = end + 1;
  }
  return "";
}

}  // namespace

TmuxScreen::~TmuxScreen() {
  // The server is reached through the socket, so it is ended before the socket is unlinked; rmdir
  // then needs the folder empty.
  if (started_) Run({"kill-server"});
  if (!socket_.empty()) {
    unlink(socket_.c_str());
    rmdir(socket_.substr(0, socket_.rfind('/')).c_str());
  }
}

bool TmuxScreen::Run(const std::vector<std::string>& args, std::string* out) {
  harness::ChildOptions options;
  options.file = tmux_;
  // No configuration of the user's; a server of this screen's own.
  options.argv = {"tmux", "-f", "/dev/null", "-S", socket_};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = {"LC_ALL=C.UTF-8", "TMUX="};
  harness::ProcessResult r = harness::RunChild(options, "", kCommandMs);
  if (r.exit_code != 0) {
    // The message names args[0], so args must not be empty.
    error_ = "tmux " + args[0] + ": " + harness::Describe(r) + ": " + r.err;
    return false;
  }
  if (out != nullptr) *out = r.out;
  return true;
}

bool TmuxScreen::Start(const std::string& dir, const std::string& program,
                       int columns, int lines) {
  tmux_ = FindOnPath("tmux");
  if (tmux_.empty()) {
    error_ = "no tmux on the PATH";
    return false;
  }
  // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
  char folder[] = "/tmp/tmux-screen-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    error_ = "no folder for the socket";
    return false;
  }
  socket_ = std::string(folder) + "/socket";
  started_ = Run({"new-session", "-d", "-x", std::to_string(columns), "-y",
                  std::to_string(lines), "-c", dir, program});
  return started_;
}

std::string TmuxScreen::Text() {
  std::string text;
  return Run({"capture-pane", "-p"}, &text) ? text : "";
}

bool TmuxScreen::WaitFor(const std::string& text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The screen is read before the clock, so even a zero timeout gets one look.
  while (Text().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int TmuxScreen::ColumnOf(const std::string& text) {
  // From the top of the screen; the search leaves the cursor just past the
  // text it found, and nowhere new when there is none.
  std::string found;
  if (!Run({"copy-mode", ";", "send-keys", "-X", "top-line", ";", "send-keys",
            "-X", "start-of-line", ";", "send-keys", "-X", "search-forward-text",
            text, ";", "display-message", "-p", "#{copy_cursor_x} #{copy_cursor_y}",
            ";", "send-keys", "-X", "cancel"},
           &found))
    return -1;
  int x = -1, y = -1;
  if (std::sscanf(found.c_str(), "%d %d", &x, &y) != 2) return -1;
  // Not found: the cursor stayed at the top left.
  if (x == 0 && y == 0) return -1;
  // Counts one column for each byte of text: "@P04" ending at 39 starts at 35.
  return x - static_cast<int>(text.size());
}
