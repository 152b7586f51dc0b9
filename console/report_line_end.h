// How the lines of the failure report end at the error output. The end of
// the run writes the report once the terminal has its own settings back;
// only this part of the console knows what those settings do to a line end.
#pragma once

namespace catalogue {

// Has each report line end as the error output needs it: LF alone where it
// is a terminal that adds the CR itself, so each line ends CR LF as it
// arrives; CR LF anywhere else. The console calls it as it starts; a
// program without a dialogue calls it after StartRun.
void EndReportLinesForTheTerminal();

}  // namespace catalogue
