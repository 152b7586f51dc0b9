// TUNEZDEL: finds an item by title, shows it, steps on through the items
// that follow in title order on request, and deletes the item shown on a
// yes. A delete ends the run.
#include "console.h"
#include "keyed_file.h"
#include "program_args.h"
#include "record.h"
#include "run_end.h"
#include "title_search.h"

namespace {

using catalogue::CallSite;
using catalogue::LineEnd;

constexpr catalogue::Program kProgram = {
    "TUNEZDEL",
    "Deletes items of the catalogue tunez.dat in the current directory:\n"
    "finds an item by title, shows it and the ones after it, and deletes\n"
    "the one shown on Y. The dialogue ends with that delete, at a blank\n"
    "title, or at N to \"SEE NEXT RECORD (Y/N)?\".\n"};

constexpr char kAskTitle[] = "ENTER MUSIC TITLE TO DELETE.";
constexpr char kAskDelete[] = "DELETE THIS RECORD (Y/N)?";
constexpr char kDeleteError[] = "ERROR DELETING RECORD";
constexpr catalogue::ItemLabels kLabels = {"1.      MUSIC TITLE:  ",
                                           "2.    MUSIC PACKAGE:  ",
                                           "3.     MUSIC ARTIST:  "};

[[noreturn]] void DeleteItem();

// Module storage; zero bytes at the start of the run.
catalogue::KeyedFile g_file;
catalogue::Listem g_area;
catalogue::ItemReview g_review(kAskTitle, kLabels, kAskDelete, DeleteItem);

// Deletes the item shown last, whose number is in the record area.
void DeleteItem() {
  if (g_file.Delete(g_area, CallSite{0x0040}).InvalidKey())
    catalogue::Show(kDeleteError, LineEnd::kYes);
  catalogue::EndRun(0);
}

}  // namespace

int main(int argc, char** argv) {
  catalogue::StartRun(kProgram, argc, argv);
  catalogue::StartConsole();
  g_file.Open(catalogue::KeyedFile::Mode::kInputOutput, CallSite{0x0010});
  for (;;)
    g_review.TitleStep(g_file, g_area, "00000", CallSite{0x0020},
                       CallSite{0x0030});
}
