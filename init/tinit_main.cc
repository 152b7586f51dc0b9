// TINIT: makes a fresh catalogue. Creates tunez.dat or empties it, then has
// TUNEZ1 write the seed item. Shows nothing and asks nothing.
#include "keyed_file.h"
#include "program_args.h"
#include "record.h"
#include "report_line_end.h"
#include "run_end.h"
#include "tunez1.h"

namespace {

catalogue::KeyedFile g_file;
catalogue::Listem g_area;  // declared like every program's; never used

}  // namespace

int main(int argc, char** argv) {
  catalogue::HandleArguments(argc, argv, "TINIT");
  using catalogue::CallSite;
  catalogue::StartRun("TINIT");
  catalogue::EndReportLinesForTheTerminal();
  (void)g_area;
  g_file.Open(catalogue::KeyedFile::Mode::kOutput, CallSite{0x0010});
  g_file.Close(CallSite{0x0020});
  catalogue::Tunez1();
}
