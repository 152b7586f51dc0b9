// TLIST / TLIST2: the paged quick view of the whole catalogue, in title
// order (LIST_KEY 2) or package-type order (LIST_KEY 3). One source, built
// twice; only the key differs.
#include <cstring>

#include "console.h"
#include "fields.h"
#include "keyed_file.h"
#include "program_args.h"
#include "record.h"
#include "run_end.h"
#include "stored_text.h"

namespace {

using catalogue::CallSite;
using catalogue::LineEnd;

#if LIST_KEY == 2
constexpr catalogue::Program kProgram = {
    "TLIST",
    "Lists the catalogue tunez.dat in the current directory in title\n"
    "order, 18 items a page, with a running count. Press Enter at each\n"
    "pause; the listing ends after the pause below the last page.\n"};
constexpr catalogue::Key kListKey = catalogue::Key::kTitle;
#elif LIST_KEY == 3
constexpr catalogue::Program kProgram = {
    "TLIST2",
    "Lists the catalogue tunez.dat in the current directory in package\n"
    "type order, 18 items a page, with a running count. Press Enter at\n"
    "each pause; the listing ends after the pause below the last page.\n"};
constexpr catalogue::Key kListKey = catalogue::Key::kPackage;
#else
#error "LIST_KEY must be 2 (title) or 3 (package)"
#endif
// The full length of the chosen key field, so Start positions on the whole field and not on a
// leading part.
constexpr std::size_t kListKeyLength = catalogue::Declaration(kListKey).length;

constexpr char kHeading[] = "                               QUICK VIEW";
// The three header pieces print as one line: 12 characters, then 23 spaces put PACKAGE at offset
// 35, just past a 32-byte title and its gap of 3.
constexpr char kHeaderTitle[] = "MUSIC TITLE ";
constexpr char kHeaderPackage[] = "                       PACKAGE";
constexpr char kHeaderArtist[] = "                ARTIST";
constexpr char kFooterEnter[] = "PRESS ENTER TO CONTINUE . . .           ";
constexpr char kFooterCount[] = "                 RECORD COUNT: ";

catalogue::KeyedFile g_file;
catalogue::Listem g_area;
// title, 3 spaces, package, 3 spaces, artist
char g_line[sizeof g_area.title + 3 + sizeof g_area.package + 3 +
            sizeof g_area.artist];
// Decimal digits as characters with no null byte at the end: the items shown on the current page,
// "00" to "18".
char g_page_lines[2];
char g_item_count[5];
// 'Y' once Start finds no key or ReadNext reaches the end; main's loop stops on it.
char g_end_of_list;
char g_pause_answer[1];  // never looked at

static_assert(sizeof g_line == 78);
static_assert(sizeof kHeading - 1 == 41);
// 40 and 31 characters of text plus the 5 digits of the count.
static_assert(sizeof kFooterEnter - 1 + sizeof kFooterCount - 1 + 5 == 76);

void ShowBlankLine() { catalogue::Show(" ", LineEnd::kYes); }

void ReadNextItem() {
  if (g_file.ReadNext(g_area, CallSite{0x0030}).AtEnd()) g_end_of_list = 'Y';
}

// Positions on a key of spaces, so the seed item (0x00 bytes) is passed by.
void StartListing() {
  std::memset(&g_area, ' ', sizeof g_area);
  std::memcpy(g_area.number, "00000", sizeof g_area.number);
  g_end_of_list = 'N';
  if (g_file
          .Start(kListKey, catalogue::KeyedFile::Rel::kNotLess, kListKeyLength,
                 g_area, CallSite{0x0020})
          .InvalidKey())
    g_end_of_list = 'Y';
  // Reads one item ahead, so g_area holds the next item to show whenever the loop in main is
  // entered. If Start found nothing, the loop is skipped.
  if (g_end_of_list != 'Y') ReadNextItem();
}

// Called once, before the loop, so later pages carry no heading.
void ShowHeading() {
  catalogue::Show(kHeading, LineEnd::kYes);
  ShowBlankLine();
  catalogue::Show(kHeaderTitle, LineEnd::kNo);
  catalogue::Show(kHeaderPackage, LineEnd::kNo);
  catalogue::Show(kHeaderArtist, LineEnd::kYes);
  ShowBlankLine();
}

// The count shown is the running total, not that of the page: the first full page gives 00018, the
// second 00036.
void Pause() {
  ShowBlankLine();
  catalogue::Show(kFooterEnter, LineEnd::kNo);
  catalogue::Show(kFooterCount, LineEnd::kNo);
  catalogue::ShowField(g_item_count, LineEnd::kYes);
  catalogue::ReadAnswer(g_pause_answer);
}

// A full page (18 items) pauses first, so a pause inside the listing always has at
// least one more item after it.
void ShowItem() {
  // The check comes before the item is shown, so item 19 triggers the pause for the first 18. With
  // exactly 18 items it does not fire, and the pause at the end of main is the only one.
  if (std::memcmp(g_page_lines, "18", 2) == 0) {
    Pause();
    std::memcpy(g_page_lines, "00", 2);
  }
  std::memcpy(g_line, g_area.title, sizeof g_area.title);
  std::memcpy(g_line + sizeof g_area.title + 3, g_area.package,
              sizeof g_area.package);
  std::memcpy(g_line + sizeof g_area.title + 3 + sizeof g_area.package + 3,
              g_area.artist, sizeof g_area.artist);
  // The widths follow the layout of g_line and add up to its 78 bytes.
  catalogue::ShowStoredLine(g_line,
                            {sizeof g_area.title, 3, sizeof g_area.package, 3,
                             sizeof g_area.artist},
                            LineEnd::kYes);
  // Both counters go up after the line is shown, so a pause counts just the items already on the
  // screen.
  catalogue::AddDigit(g_page_lines, 1);
  catalogue::AddDigit(g_item_count, 1);
}

}  // namespace

int main(int argc, char** argv) {
  catalogue::StartRun(kProgram, argc, argv);
  catalogue::StartListingConsole();
  g_file.Open(catalogue::KeyedFile::Mode::kInput, CallSite{0x0010});
  std::memcpy(g_page_lines, "00", 2);
  std::memcpy(g_item_count, "00000", 5);
  // ShowItem copies the three fields but not the gaps between them, so the gaps rely on these
  // spaces for the whole run.
  std::memset(g_line, ' ', sizeof g_line);
  StartListing();
  ShowHeading();
  while (g_end_of_list != 'Y') {
    ShowItem();
    ReadNextItem();
  }
  // Closed before the last pause, so the file is not held open while the program waits for Enter.
  g_file.Close(CallSite{0x0040});
  // Runs for an empty listing too, which then shows the heading and a count of 00000.
  Pause();
  catalogue::EndRun(0);
}
