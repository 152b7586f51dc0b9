// TUNEZDEL, run whole: the input is its standard input. Besides the checks
// of every dialogue: at most one item is gone and nothing else changed;
// only reachable items are shown, each as it is stored; an item deleted is
// the one shown last. Last, the output and the items must be exactly what
// the delete dialogue's rules give for the input (dialogue_model.h).
#include <cstddef>
#include <cstdint>

#include "dialogue_harness.h"
#include "dialogue_model.h"
#include "fuzz_check.h"
#include "screen_text.h"

namespace {

using catalogue_fuzz::Fail;
using catalogue_fuzz::Item;

const catalogue_fuzz::DialogueText kText = {
    {"ENTER MUSIC TITLE TO DELETE.", " ", "DELETE THIS RECORD (Y/N)?",
     "SEE NEXT RECORD (Y/N)?"},
    {harness::kDeleteLabels.title, harness::kDeleteLabels.package,
     harness::kDeleteLabels.artist}};

// A display shows the stored bytes made safe for the screen.
bool SameFields(const Item& item, const catalogue_fuzz::Shown& shown) {
  return catalogue_fuzz::ShownField(item.title) == shown.title &&
         catalogue_fuzz::ShownField(item.package) == shown.package &&
         catalogue_fuzz::ShownField(item.artist) == shown.artist;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  catalogue_fuzz::DialogueRun r =
      catalogue_fuzz::RunDialogue("TUNEZDEL", kText, data, size);
  for (const catalogue_fuzz::Shown& shown : r.shown) {
    bool real = false;
    for (const Item& item : r.before)
      if (SameFields(item, shown) && !catalogue_fuzz::Unreachable(item.number))
        real = true;
    if (!real)
      Fail("output line " + std::to_string(shown.line + 1) +
           " shows no reachable item");
  }
  // The items after are those before, less at most one.
  std::size_t a = 0;
  const Item* deleted = nullptr;
  for (const Item& item : r.before) {
    if (a < r.after.size() && r.after[a] == item) {
      ++a;
      continue;
    }
    if (deleted != nullptr) Fail("TUNEZDEL deleted more than one item");
    deleted = &item;
  }
  if (a != r.after.size()) Fail("TUNEZDEL added or changed an item");
  if (deleted != nullptr) {
    if (r.shown.empty() || !SameFields(*deleted, r.shown.back()))
      Fail("TUNEZDEL deleted " + deleted->number + ", not the item shown last");
    catalogue_fuzz::Feature(0x6100 + r.shown.size());
  }
  // Last, the whole run against the dialogue's rules restated.
  catalogue_fuzz::ModelRun model = catalogue_fuzz::ModelTunezdel(
      r.before, std::string(reinterpret_cast<const char*>(data), size));
  catalogue_fuzz::CheckAgainstModel(r, model.out, model.after);
  return 0;
}
