// The terminal behind the console and the signal handlers that give it back:
// its own settings are saved when the console starts and restored on every
// way the run ends, on a stop (Ctrl-Z) and on a crash. Every signal whose
// default action ends a process gives the terminal back and then ends the
// run by that same signal, from inside its handler: the main flow never has
// to look for it, so none can be missed or left waiting.
#pragma once

#include <csignal>

namespace catalogue::terminal {

// Takes the terminal behind standard input for keys (no echo, no line
// editing, CR LF written as is; Ctrl-C, Ctrl-Z and Ctrl-\ stay signals), or
// else the one behind standard output for output only, and installs the
// signal handlers. With `only_for_a_screen` (a listing, whose pauses only
// pace a screen) no terminal is taken unless standard output is one. Keys
// typed ahead are kept. Does nothing a second time.
void Start(bool only_for_a_screen = false);

// Descriptor to read keys from: standard input when it is a terminal taken
// for keys, the controlling terminal once opened, else -1.
int KeyFd();

// True when standard output was a terminal at the start.
bool OutputIsTerminal();

// Opens the controlling terminal and takes it for keys. Its descriptor, or
// -1 when the run has none (as in its own session).
int OpenControlling();

// Gives every terminal taken its own settings back. Safe to repeat.
void Finish();

// Marks the main flow, while one lives (they nest), as inside the console,
// which is no part of a file operation and leaves nothing half done that
// the end of the run needs: a wait for a key, a write of output, an
// answer's editing. An ending signal that arrives then runs the end steps
// of the run (the files closed the ordinary way) before it ends the run;
// anywhere else, as inside a file operation or once the end steps have
// begun, it ends the run at once, as a kill would. Costs no system call.
class AtRest {
 public:
  AtRest();
  ~AtRest();
  AtRest(const AtRest&) = delete;
  AtRest& operator=(const AtRest&) = delete;
};

}  // namespace catalogue::terminal
