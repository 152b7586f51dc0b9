// One run of a dialogue program on a fresh copy of a small catalogue, with
// the checks that hold for every dialogue; each target adds its own.
//
// The catalogue (made once per process by TINIT, the other items placed
// with SQLite):
//   00000  the seed item, 72 zero bytes
//   00001  BLUE RIVER / CD / THE LANTERNS
//   00002  BLUE RIVER / LP / THE LANTERNS      (same title, higher number)
//   00003  CAFE NIGHTS with an accented E (UTF-8) / RECORD / NORA VALE
//   00004  a title of 32 spaces / TAPE / NOBODY
//   00005  0x01 HIDDEN / CD / UNSEEN           (title below spaces)
//   00006  ZEBRA SONGS / 8 spaces / ODD ONE
//   00008  MOON DANCE / MC / JO RAY             (00007 is free)
//   00009  night owl, in lower case / CD / LOW KEY
// Typed titles are upper-cased, hold no byte below 0x20 and are not all
// spaces, so they are above every title of spaces: no dialogue can show,
// change or delete 00000, 00004 or 00005.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue_view.h"
#include "program_runner.h"

namespace catalogue_fuzz {

struct DialogueText {
  std::vector<std::string> lines;   // every line the program may write
  std::vector<std::string> labels;  // the three item labels, 22 bytes each
};

// An item as a dialogue shows it: the three field values.
struct Shown {
  std::string title, package, artist;
  std::size_t line;  // index of its title line in the output
};

struct DialogueRun {
  ProgramRun run;
  std::vector<Item> before, after;
  std::vector<std::string> lines;  // the output, split at CR LF
  std::vector<Shown> shown;        // items displayed, in order
};

// The items the catalogue starts with, in number order.
const std::vector<Item>& StartItems();

// The numbers no dialogue can reach (see above).
bool Unreachable(const std::string& number);

// Runs `program` with `input` as its standard input on a fresh copy of the
// catalogue and checks what holds after any dialogue: a normal end (exit
// code 0, no signal, nothing on the error output), output made only of
// `text` (no echo, no other message), the file alone in its directory,
// integrity, unique 5-digit numbers, every field a blob of its width, the
// unreachable items intact, every new or changed field typed text in upper
// case, and TLIST printing exactly the items whose title is not below
// spaces: with the items the dialogues can write, all but 00000 and 00005
// (TLIST runs after every run that changed the catalogue, and once more).
DialogueRun RunDialogue(const char* program, const DialogueText& text,
                        const std::uint8_t* data, std::size_t size);

// Fails unless the run printed exactly `expected_out` and left exactly
// `expected_items` (from the dialogue's rules restated, dialogue_model.h).
void CheckAgainstModel(const DialogueRun& run, const std::string& expected_out,
                       const std::vector<Item>& expected_items);

// Fails unless `field` is typed text in upper case, with `what` in the
// message.
void CheckTypedField(const std::string& field, const std::string& what);

}  // namespace catalogue_fuzz
