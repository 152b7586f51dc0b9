#include "tunez1.h"

#include <cstring>

#include "keyed_file.h"
#include "record.h"
#include "run_end.h"

namespace catalogue {
namespace {

// Module storage of the sub-program: its own handle, and a record area that
// holds 0x00 in every byte; only its number is ever set.
KeyedFile g_file;
Listem g_area;
constexpr char kSeedNumber[5] = {'0', '0', '0', '0', '0'};

}  // namespace

void Tunez1() {
  SetProgramName("TUNEZ1");
  g_file.Open(KeyedFile::Mode::kInputOutput, CallSite{0x0010});
  std::memcpy(g_area.number, kSeedNumber, sizeof g_area.number);
  g_file.Write(g_area, CallSite{0x0020});
  g_file.Close(CallSite{0x0030});
  EndRun(0);
}

}  // namespace catalogue
