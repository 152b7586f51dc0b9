// TUNEZCHG, run whole: the input is its standard input. Besides the checks
// of every dialogue: the same numbers before and after, at most one item
// changed; the items reviewed are reachable items as stored; a changed
// item is the one reviewed last and ends as its last display showed it.
// Last, the output and the items must be exactly what the change
// dialogue's rules give for the input (dialogue_model.h).
#include <cstddef>
#include <cstdint>

#include "dialogue_harness.h"
#include "dialogue_model.h"
#include "fuzz_check.h"
#include "screen_text.h"

namespace {

using catalogue_fuzz::Fail;
using catalogue_fuzz::Item;

constexpr char kAskFieldNumber[] = "ENTER THE NUMBER OF THE FIELD";

const catalogue_fuzz::DialogueText kText = {
    {"ENTER MUSIC TITLE TO MODIFY", " ", "MAKE CHANGES TO THIS RECORD (Y/N)?",
     "SEE NEXT RECORD (Y/N)?", kAskFieldNumber, " TO CHANGE (1-3) ZERO QUITS.",
     "INVALID ENTRY", "ENTER NEW MUSIC TITLE NAME.",
     "ENTER NEW PACKAGE TYPE (CD, LP, RECORD, ECT.).",
     "ENTER NEW ARTIST NAME."},
    {harness::kChangeLabels.title, harness::kChangeLabels.package,
     harness::kChangeLabels.artist}};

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
      catalogue_fuzz::RunDialogue("TUNEZCHG", kText, data, size);
  std::size_t loop_line = r.lines.size();
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    if (r.lines[i] == kAskFieldNumber) {
      loop_line = i;
      break;
    }
  }
  // Displays before the change loop are reviews of stored items.
  const catalogue_fuzz::Shown* reviewed = nullptr;
  for (const catalogue_fuzz::Shown& shown : r.shown) {
    if (shown.line > loop_line) break;
    bool real = false;
    for (const Item& item : r.before)
      if (SameFields(item, shown) && !catalogue_fuzz::Unreachable(item.number))
        real = true;
    if (!real)
      Fail("output line " + std::to_string(shown.line + 1) +
           " reviews no reachable item");
    reviewed = &shown;
  }
  if (r.after.size() != r.before.size())
    Fail("TUNEZCHG added or deleted an item");
  const Item* changed = nullptr;
  const Item* was = nullptr;
  for (std::size_t i = 0; i < r.before.size(); ++i) {
    if (r.after[i].number != r.before[i].number)
      Fail("TUNEZCHG changed the numbers");
    if (r.after[i] == r.before[i]) continue;
    if (changed != nullptr) Fail("TUNEZCHG changed more than one item");
    changed = &r.after[i];
    was = &r.before[i];
  }
  if (changed != nullptr) {
    if (loop_line == r.lines.size() || reviewed == nullptr ||
        !SameFields(*was, *reviewed))
      Fail("TUNEZCHG changed " + changed->number +
           ", not the item reviewed last");
    if (!SameFields(*changed, r.shown.back()))
      Fail("TUNEZCHG stored " + changed->number +
           " otherwise than its last display");
    catalogue_fuzz::Feature(0x6200 + r.shown.size());
  }
  // Last, the whole run against the dialogue's rules restated.
  catalogue_fuzz::ModelRun model = catalogue_fuzz::ModelTunezchg(
      r.before, std::string(reinterpret_cast<const char*>(data), size));
  catalogue_fuzz::CheckAgainstModel(r, model.out, model.after);
  return 0;
}
