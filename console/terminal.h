// The terminal behind the console and the signal handlers that give it back:
// its own settings are saved when the console starts and restored on every
// way the run ends, on a stop (Ctrl-Z) and on a crash.
#pragma once

namespace catalogue::terminal {

// Takes the terminal behind standard input for keys (no echo, no line
// editing, CR LF written as is; Ctrl-C, Ctrl-Z and Ctrl-\ stay signals), or
// else the one behind standard output for output only, and installs the
// signal handlers. Keys typed ahead are kept. Does nothing a second time.
void Start();

// Descriptor to read keys from: standard input when it is a terminal, the
// controlling terminal once opened, else -1.
int KeyFd();

// True when standard output was a terminal at the start.
bool OutputIsTerminal();

// Opens the controlling terminal and takes it for keys. Its descriptor, or
// -1 when the run has none (as in its own session).
int OpenControlling();

// Gives every terminal taken its own settings back. Safe to repeat.
void Finish();

enum class Wait { kReady, kTimeout, kInterrupted };

// Waits at most `timeout_ms` (negative: no limit) for `events` (poll bits) on
// `fd`. Ends the run, exit code 128 + the signal, when SIGINT, SIGTERM,
// SIGHUP or SIGQUIT has arrived, before the wait or during it.
Wait WaitFor(int fd, short events, int timeout_ms);

// Ends the run the same way when such a signal has arrived.
void EndIfSignalled();

// 128 + the number of that signal, else 0.
int PendingExitCode();

}  // namespace catalogue::terminal
