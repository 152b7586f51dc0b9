// The title search, the item display and the review of the items found,
// that the change and delete dialogues share.
#pragma once

#include <cstddef>

#include "file_status.h"
#include "keyed_file.h"
#include "record.h"

namespace catalogue {

// Positions on the title in `area` (not less than, all 32 bytes) and reads
// the first item at or above it into `area`. True when there is one.
bool SearchTitle(KeyedFile& file, Listem& area, CallSite start_site,
                 CallSite read_site);

// Reads the item after the one read last, in title order, into `area`.
// True when there is one.
bool StepOn(KeyedFile& file, Listem& area, CallSite read_site);

// The three labels of an item display, 22 bytes each.
struct ItemLabels {
  const char (&title)[23];
  const char (&package)[23];
  const char (&artist)[23];
};

// A line holding one space, then the three labelled lines, each field at
// its full width.
void ShowItem(const Listem& area, const ItemLabels& labels);

// The dialogue of the change and delete programs: a title is asked for,
// the items found from it are shown one by one with a question whether to
// act on each, and on a no the next one is offered.
class ItemReview {
 public:
  // Acts on the item shown, whose number is in the record area; ends the
  // run.
  using Act = void (*)();

  template <std::size_t T, std::size_t A>
  constexpr ItemReview(const char (&ask_title)[T], const ItemLabels& labels,
                       const char (&ask_act)[A], Act act)
      : ask_title_(ask_title),
        ask_title_len_(T - 1),
        labels_(labels),
        ask_act_(ask_act),
        ask_act_len_(A - 1),
        act_(act) {}

  // Fills `area` with spaces and its number with the 5 bytes of
  // `blank_number`, asks for a title and reviews the items from the first
  // at or above it. An all-space title ends the run. Returns when the step
  // ends undecided (nothing found, or a review that returns), so the title
  // is asked again.
  void TitleStep(KeyedFile& file, Listem& area, const char* blank_number,
                 CallSite start_site, CallSite read_site);

  // Shows the item in `area`, asks whether to act on it (Y acts), and on N
  // whether to see the next one, which is then read into `area` and shown.
  // N to that ends the run. Returns when the review ends undecided: any
  // other answer, or no item after the one shown.
  void Review(KeyedFile& file, Listem& area, CallSite read_site);

 private:
  const char* ask_title_;
  std::size_t ask_title_len_;
  const ItemLabels& labels_;
  const char* ask_act_;
  std::size_t ask_act_len_;
  Act act_;
  // Zero bytes at the start of the run and never cleared, so Enter alone
  // repeats the previous answer.
  char act_answer_[1] = {};
  char see_next_answer_[1] = {};
};

}  // namespace catalogue
