#include "run_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "keyed_file.h"
#include "terminal.h"

namespace catalogue {
namespace {

char g_program_name[9] = "        ";

void WriteAll(int fd, const char* text, std::size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void StartRun(const char* program_name) {
  SetProgramName(program_name);
  // A closed standard descriptor would be handed to the next file opened,
  // and the dialogue would then read or write the catalogue itself.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void SetProgramName(const char* name) {
  std::size_t n = std::strlen(name);
  if (n > 8) n = 8;
  std::memset(g_program_name, ' ', 8);
  std::memcpy(g_program_name, name, n);
}

const char* ProgramName() { return g_program_name; }

void EndRun(int exit_code) {
  FinishConsole();
  // A signal that came before the end, or cut the last output short, is
  // the way this run ends.
  int signalled = PendingSignalExitCode();
  CloseAllFiles();
  std::_Exit(signalled != 0 ? signalled : exit_code);
}

void FatalFileError(FileStatus status, CallSite site) {
  FinishConsole();  // the report comes after the terminal is given back
  // Each line ends CR LF as it arrives; a terminal that adds the CR itself
  // is given LF alone.
  const char* line_end = terminal::AddsCarriageReturns(2) ? "\n" : "\r\n";
  char report[160];
  int n = std::snprintf(report, sizeof report,
                        "KFE0002: File status %c%c on C:TUNEZ.DAT%s"
                        "KFE0001: Error detected at offset %04X in segment 01"
                        " of program %s%s",
                        status.c[0], status.c[1], line_end, site.offset,
                        g_program_name, line_end);
  if (n > 0) WriteAll(2, report, static_cast<std::size_t>(n));
  CloseAllFiles();
  std::_Exit(99);
}

}  // namespace catalogue
