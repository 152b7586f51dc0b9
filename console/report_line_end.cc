#include "report_line_end.h"

#include <termios.h>
#include <unistd.h>

#include "run_end.h"

namespace catalogue {
namespace {

// Asked when the report is written, after the terminal is given back.
const char* LineEndOfTheErrorOutput() {
  termios settings;
  if (isatty(2) && tcgetattr(2, &settings) == 0 &&
      (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0)
    return "\n";
  return "\r\n";
}

}  // namespace

void EndReportLinesForTheTerminal() {
  SetReportLineEnd(LineEndOfTheErrorOutput);
}

}  // namespace catalogue
