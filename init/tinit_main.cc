// TINIT: makes a fresh catalogue. Creates tunez.dat or empties it, then has
// TUNEZ1 write the seed item. Shows nothing and asks nothing.
#include "keyed_file.h"
#include "program_args.h"
#include "run_end.h"
#include "tunez1.h"

namespace {

constexpr catalogue::Program kProgram = {
    "TINIT",
    "Makes a fresh catalogue: creates tunez.dat in the current directory,\n"
    "or empties the catalogue there without asking, and stores only the\n"
    "seed item. It asks nothing and shows nothing, and ends when the file\n"
    "is ready.\n"};

catalogue::KeyedFile g_file;

}  // namespace

int main(int argc, char** argv) {
  using catalogue::CallSite;
  catalogue::StartRun(kProgram, argc, argv);
  g_file.Open(catalogue::KeyedFile::Mode::kOutput, CallSite{0x0010});
  g_file.Close(CallSite{0x0020});
  catalogue::Tunez1();
}
