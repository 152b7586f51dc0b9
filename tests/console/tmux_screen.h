// A program run in a pane of a real terminal emulator (tmux, on a server of
// its own), its screen read back as the emulator drew it: the text of each
// line, and the screen column where a piece of text starts.
#pragma once

#include <string>
#include <vector>

class TmuxScreen {
 public:
  TmuxScreen() = default;
  ~TmuxScreen();  // ends the server and what runs in it
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  // Starts `program` in `dir` in a detached pane of `columns` x `lines`,
  // under the C.UTF-8 locale. False, with error(), when tmux is missing or
  // does not start (a test may then skip).
  bool Start(const std::string& dir, const std::string& program, int columns,
             int lines);
  const std::string& error() const { return error_; }

  // The pane's lines as drawn, one '\n' after each; empty when it cannot be
  // read.
  std::string Text();
  // Waits until the pane shows `text`; false at the deadline.
  bool WaitFor(const std::string& text, int timeout_ms = 10000);

  // The screen column (0 first) where the first `text` on the screen starts,
  // found by the emulator's own search; -1 when it is not there.
  int ColumnOf(const std::string& text);

 private:
  // Runs one tmux command on this server: its standard output, or nothing
  // (with error()) when it failed.
  bool Run(const std::vector<std::string>& args, std::string* out = nullptr);

  std::string tmux_;    // the program
  std::string socket_;  // the server's, in a folder of its own
  std::string error_;
  bool started_ = false;
};
