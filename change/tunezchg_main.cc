// TUNEZCHG: finds an item by title, shows it, steps on through the items
// that follow in title order on request, and rewrites its title, package
// type or artist one field at a time.
#include <cstring>

#include "console.h"
#include "keyed_file.h"
#include "program_args.h"
#include "record.h"
#include "run_end.h"
#include "title_search.h"

namespace {

using catalogue::CallSite;
using catalogue::LineEnd;

constexpr char kAskTitle[] = "ENTER MUSIC TITLE TO MODIFY";
constexpr char kAskChange[] = "MAKE CHANGES TO THIS RECORD (Y/N)?";
constexpr char kAskSeeNext[] = "SEE NEXT RECORD (Y/N)?";
constexpr char kAskFieldNumber[] = "ENTER THE NUMBER OF THE FIELD";
constexpr char kAskFieldNumberRange[] = " TO CHANGE (1-3) ZERO QUITS.";
constexpr char kInvalidEntry[] = "INVALID ENTRY";
constexpr char kAskNewTitle[] = "ENTER NEW MUSIC TITLE NAME.";
constexpr char kAskNewPackage[] =
    "ENTER NEW PACKAGE TYPE (CD, LP, RECORD, ECT.).";
constexpr char kAskNewArtist[] = "ENTER NEW ARTIST NAME.";
constexpr char kRewriteError[] = "ERROR REWRITING LISTEM RECORD";
constexpr catalogue::ItemLabels kLabels = {"1.      MUSIC TITLE:  ",
                                           "2.     PACKAGE TYPE:  ",
                                           "3.           ARTIST:  "};

// Module storage; zero bytes at the start of the run. The two answers are
// never cleared, so Enter alone repeats the previous answer.
catalogue::KeyedFile g_file;
catalogue::Listem g_area;
char g_end_of_list;
char g_change_answer[1];
char g_see_next_answer[1];
char g_field_number[1];

void ShowBlankLine() { catalogue::Show(" ", LineEnd::kYes); }

void ShowItem() { catalogue::ShowItem(g_area, kLabels); }

// Replaces the stored item that has the record area's number.
void RewriteItem() {
  if (g_file.Rewrite(g_area, CallSite{0x0040}).InvalidKey())
    catalogue::Show(kRewriteError, LineEnd::kYes);
}

template <std::size_t P, std::size_t N>
void AskNewValue(const char (&prompt)[P], char (&field)[N]) {
  catalogue::FillSpaces(field);
  catalogue::Show(prompt, LineEnd::kYes);
  catalogue::ReadAnswer(field);
  catalogue::UpperCase(field);
}

void ChangeField(char digit) {
  switch (digit) {
    case '1':
      AskNewValue(kAskNewTitle, g_area.title);
      break;
    case '2':
      AskNewValue(kAskNewPackage, g_area.package);
      break;
    case '3':
      AskNewValue(kAskNewArtist, g_area.artist);
      break;
  }
}

// Changes the item shown one field at a time; 0 (or Enter alone) writes it
// once more and ends the run.
[[noreturn]] void ChangeLoop() {
  for (;;) {
    g_field_number[0] = '0';
    ShowBlankLine();
    catalogue::Show(kAskFieldNumber, LineEnd::kYes);
    catalogue::Show(kAskFieldNumberRange, LineEnd::kYes);
    catalogue::ReadDigit(g_field_number);
    if (g_field_number[0] > '3') {
      catalogue::Show(kInvalidEntry, LineEnd::kYes);
      continue;
    }
    if (g_field_number[0] == '0') {
      RewriteItem();
      catalogue::EndRun(0);
    }
    ChangeField(g_field_number[0]);
    RewriteItem();
    ShowItem();
  }
}

// Shows the item found and the ones after it on request. Returns when the
// review ends undecided; every other outcome ends the run.
void ReviewItems() {
  for (;;) {
    ShowItem();
    ShowBlankLine();
    catalogue::Show(kAskChange, LineEnd::kYes);
    catalogue::ReadAnswer(g_change_answer);
    if (catalogue::IsYes(g_change_answer[0])) ChangeLoop();
    if (!catalogue::IsNo(g_change_answer[0])) return;
    catalogue::Show(kAskSeeNext, LineEnd::kYes);
    catalogue::ReadAnswer(g_see_next_answer);
    if (catalogue::IsNo(g_see_next_answer[0])) catalogue::EndRun(0);
    if (!catalogue::IsYes(g_see_next_answer[0])) return;
    if (!catalogue::StepOn(g_file, g_area, g_end_of_list, CallSite{0x0030}))
      return;
  }
}

// Asks for a title and reviews what it finds; an all-space title ends the
// run. Returns when the step ends undecided, so the title is asked again.
void TitleStep() {
  std::memset(&g_area, ' ', sizeof g_area);
  catalogue::Show(kAskTitle, LineEnd::kYes);
  catalogue::ReadAnswer(g_area.title);
  catalogue::UpperCase(g_area.title);
  if (catalogue::AllSpaces(g_area.title)) catalogue::EndRun(0);
  if (catalogue::SearchTitle(g_file, g_area, g_end_of_list, CallSite{0x0020},
                             CallSite{0x0030}))
    ReviewItems();
}

}  // namespace

int main(int argc, char** argv) {
  catalogue::HandleArguments(argc, argv, "TUNEZCHG");
  catalogue::StartRun("TUNEZCHG");
  catalogue::StartConsole();
  g_file.Open(catalogue::KeyedFile::Mode::kInputOutput, CallSite{0x0010});
  for (;;) TitleStep();
}
