// TUNEZCHG: finds an item by title, shows it, steps on through the items
// that follow in title order on request, and rewrites its title, package
// type or artist one field at a time.
#include "console.h"
#include "fields.h"
#include "keyed_file.h"
#include "program_args.h"
#include "record.h"
#include "run_end.h"
#include "title_search.h"

namespace {

using catalogue::CallSite;
using catalogue::LineEnd;

constexpr catalogue::Program kProgram = {
    "TUNEZCHG",
    "Changes items of the catalogue tunez.dat in the current directory:\n"
    "finds an item by title, shows it and the ones after it, and rewrites\n"
    "its title, package type or artist. The dialogue ends at a blank title,\n"
    "at N to \"SEE NEXT RECORD (Y/N)?\", or at field number 0.\n"};

// The title prompt has no full stop and the field prompt runs on with a
// space, as TUNEZCHG has always shown them; "ECT." as it was spelt here.
constexpr char kAskTitle[] = "ENTER MUSIC TITLE TO MODIFY";
constexpr char kAskChange[] = "MAKE CHANGES TO THIS RECORD (Y/N)?";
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

[[noreturn]] void ChangeLoop();

// Module storage; zero bytes at the start of the run. The field number is
// never cleared, so Enter alone repeats the previous answer.
catalogue::KeyedFile g_file;
catalogue::Listem g_area;
char g_field_number[1];
catalogue::ItemReview g_review(kAskTitle, kLabels, kAskChange, ChangeLoop);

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
void ChangeLoop() {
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

}  // namespace

int main(int argc, char** argv) {
  catalogue::StartRun(kProgram, argc, argv);
  catalogue::StartConsole();
  g_file.Open(catalogue::KeyedFile::Mode::kInputOutput, CallSite{0x0010});
  // The record area's number is left as spaces until an item is found.
  for (;;)
    g_review.TitleStep(g_file, g_area, "     ", CallSite{0x0020},
                       CallSite{0x0030});
}
