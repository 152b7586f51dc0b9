// TUNEZDEL: finds an item by title, shows it, steps on through the items
// that follow in title order on request, and deletes the item shown on a
// yes. A delete ends the run.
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

constexpr char kAskTitle[] = "ENTER MUSIC TITLE TO DELETE.";
constexpr char kAskDelete[] = "DELETE THIS RECORD (Y/N)?";
constexpr char kAskSeeNext[] = "SEE NEXT RECORD (Y/N)?";
constexpr char kDeleteError[] = "ERROR DELETING RECORD";
constexpr catalogue::ItemLabels kLabels = {"1.      MUSIC TITLE:  ",
                                           "2.    MUSIC PACKAGE:  ",
                                           "3.     MUSIC ARTIST:  "};

// Module storage; zero bytes at the start of the run. The two answers are
// never cleared, so Enter alone repeats the previous answer.
catalogue::KeyedFile g_file;
catalogue::Listem g_area;
char g_end_of_list;
char g_delete_answer[1];
char g_see_next_answer[1];

void ShowBlankLine() { catalogue::Show(" ", LineEnd::kYes); }

// Deletes the item shown last, whose number is in the record area.
[[noreturn]] void DeleteItem() {
  if (g_file.Delete(g_area, CallSite{0x0040}).InvalidKey())
    catalogue::Show(kDeleteError, LineEnd::kYes);
  catalogue::EndRun(0);
}

// Shows the item found and the ones after it on request. Returns when the
// review ends undecided; every other outcome ends the run.
void ReviewItems() {
  for (;;) {
    catalogue::ShowItem(g_area, kLabels);
    ShowBlankLine();
    catalogue::Show(kAskDelete, LineEnd::kYes);
    catalogue::ReadAnswer(g_delete_answer);
    if (catalogue::IsYes(g_delete_answer[0])) DeleteItem();
    if (!catalogue::IsNo(g_delete_answer[0])) return;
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
  std::memcpy(g_area.number, "00000", sizeof g_area.number);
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
  catalogue::HandleArguments(argc, argv, "TUNEZDEL");
  catalogue::StartRun("TUNEZDEL");
  catalogue::StartConsole();
  g_file.Open(catalogue::KeyedFile::Mode::kInputOutput, CallSite{0x0010});
  for (;;) TitleStep();
}
