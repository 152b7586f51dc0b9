// TUNEZ, run whole: the input is its standard input. Besides the checks of
// every dialogue: the items there before stay as they were, each new item
// has a title that is not all spaces and the next number above the highest
// (00010, 00011, ... here), and as many items were added as the question
// after a write was asked. Last, the output and the items must be exactly
// what the add dialogue's rules give for the input (dialogue_model.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dialogue_harness.h"
#include "dialogue_model.h"
#include "fuzz_check.h"

namespace {

using catalogue_fuzz::Fail;

const catalogue_fuzz::DialogueText kText = {
    {"ENTER MUSIC TITLE.", "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).",
     "ENTER ARTIST NAME.", "ADD ANOTHER MUSIC RECORD (Y/N)?", " "},
    {}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  catalogue_fuzz::DialogueRun r =
      catalogue_fuzz::RunDialogue("TUNEZ", kText, data, size);
  const std::size_t kept = r.before.size();
  if (r.after.size() < kept) Fail("TUNEZ removed an item");
  for (std::size_t i = 0; i < kept; ++i)
    if (!(r.after[i] == r.before[i])) Fail("TUNEZ changed " + r.before[i].number);
  std::size_t added = r.after.size() - kept;
  for (std::size_t i = 0; i < added; ++i) {
    const catalogue_fuzz::Item& item = r.after[kept + i];
    char number[8];
    std::snprintf(number, sizeof number, "%05zu", 10 + i);
    if (item.number != number)
      Fail("new item " + std::to_string(i + 1) + " has number " + item.number +
           ", not " + number);
    if (item.title == std::string(32, ' ')) Fail("an item with a blank title");
  }
  std::size_t asked = 0;
  for (const std::string& line : r.lines)
    if (line == "ADD ANOTHER MUSIC RECORD (Y/N)?") ++asked;
  if (asked != added)
    Fail(std::to_string(added) + " items added, the question asked " +
         std::to_string(asked) + " times");
  catalogue_fuzz::Feature(0x6000 + added);
  // Last, the whole run against the dialogue's rules restated.
  catalogue_fuzz::ModelRun model = catalogue_fuzz::ModelTunez(
      r.before, std::string(reinterpret_cast<const char*>(data), size));
  catalogue_fuzz::CheckAgainstModel(r, model.out, model.after);
  return 0;
}
