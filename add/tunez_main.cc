// TUNEZ: adds items to the catalogue. Learns the highest item number, then
// asks for title, package type and artist and writes each new item under
// the next number, until the user stops.
#include <cstring>

#include "console.h"
#include "fields.h"
#include "keyed_file.h"
#include "program_args.h"
#include "record.h"
#include "run_end.h"

namespace {

using catalogue::CallSite;
using catalogue::LineEnd;

constexpr catalogue::Program kProgram = {
    "TUNEZ",
    "Adds items to the catalogue tunez.dat in the current directory: asks\n"
    "for the title, package type and artist of each and stores it under\n"
    "the next number. The dialogue ends at a blank title, or at any answer\n"
    "but Y to \"ADD ANOTHER MUSIC RECORD (Y/N)?\".\n"};

constexpr char kAskTitle[] = "ENTER MUSIC TITLE.";
// Spelt as TUNEZ has always asked it ("PACKSGE", "Ect."): the answers files
// and scripts that users wrote wait for these bytes.
constexpr char kAskPackage[] = "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).";
constexpr char kAskArtist[] = "ENTER ARTIST NAME.";
constexpr char kAskAnother[] = "ADD ANOTHER MUSIC RECORD (Y/N)?";
constexpr char kCatalogueFull[] = "CATALOGUE FULL, RECORD NOT ADDED";
constexpr int kNumbers = 100000;  // 00000 to 99999

catalogue::KeyedFile g_file;
catalogue::Listem g_area;
char g_counter[5] = {'0', '0', '0', '0', '0'};
char g_another[1];  // a zero byte until first answered; never cleared

void ShowBlankLines(int count) {
  for (int i = 0; i < count; ++i) catalogue::Show(" ", LineEnd::kYes);
}

bool FiveDigits(const char (&number)[5]) {
  for (char c : number)
    if (c < '0' || c > '9') return false;
  return true;
}

// Reads from the last item in number order to the end: the last number
// read is the highest. A file without items leaves the counter at 00000.
// A highest number that is not five digits is damage: nothing is added
// under numbers counted on from it.
void LearnHighestNumber() {
  if (g_file.StartLast(catalogue::Key::kNumber, CallSite{0x0018}).InvalidKey())
    return;
  while (!g_file.ReadNext(g_area, CallSite{0x0020}).AtEnd())
    std::memcpy(g_counter, g_area.number, sizeof g_counter);
  if (!FiveDigits(g_counter))
    catalogue::FatalFileError(catalogue::kNotCatalogue, CallSite{0x0020});
}

// Asks for one field, reads it and upper-cases it.
template <std::size_t P, std::size_t N>
void Ask(const char (&prompt)[P], char (&field)[N]) {
  catalogue::Show(prompt, LineEnd::kYes);
  catalogue::ReadAnswer(field);
  catalogue::UpperCase(field);
}

// Writes the item under the counter's number. A number that is taken (on a
// file only after the counter has passed 99999; on a server also when
// another counter stored an item under it meanwhile) passes to the next
// free one, so no item is dropped without a word and none is stored twice.
void WriteItem() {
  for (int tried = 0; tried < kNumbers; ++tried) {
    std::memcpy(g_area.number, g_counter, sizeof g_counter);
    if (g_file.Write(g_area, CallSite{0x0030}) != catalogue::kDuplicateKey) return;
    catalogue::AddDigit(g_counter, 1);
  }
  catalogue::Show(kCatalogueFull, LineEnd::kYes);
}

// One new item: a blank title ends the run here, before anything is written.
void EnterItem() {
  std::memset(&g_area, ' ', sizeof g_area);
  catalogue::AddDigit(g_counter, 1);
  Ask(kAskTitle, g_area.title);
  if (catalogue::AllSpaces(g_area.title)) catalogue::EndRun(0);
  Ask(kAskPackage, g_area.package);
  Ask(kAskArtist, g_area.artist);
  ShowBlankLines(25);
  WriteItem();
  ShowBlankLines(1);
  catalogue::Show(kAskAnother, LineEnd::kYes);
  catalogue::ReadAnswer(g_another);
  ShowBlankLines(1);
}

}  // namespace

int main(int argc, char** argv) {
  catalogue::StartRun(kProgram, argc, argv);
  catalogue::StartConsole();
  g_file.Open(catalogue::KeyedFile::Mode::kInputOutput, CallSite{0x0010});
  LearnHighestNumber();
  for (;;) {
    EnterItem();
    if (catalogue::IsYes(g_another[0])) continue;
    if (catalogue::IsNo(g_another[0])) catalogue::EndRun(0);
    g_file.Close(CallSite{0x0040});
    catalogue::EndRun(0);
  }
}
