// The sessions of the change and the delete program: both search by
// title, show the item found, ask about it and offer the next one. The
// rows they share are built from each program's own texts, so one table
// runs against both; rows that differ stay in each program's test. Every
// row runs through one fixture, Dialogue (title_search_test.cc).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "both_kinds.h"
#include "catalogue_rows.h"
#include "dialogue_session.h"
#include "screen_text.h"

// What differs between the two programs.
struct SearchTexts {
  const char* program;    // "TUNEZCHG" or "TUNEZDEL"
  const char* question;   // in row names: "Change" or "Delete"
  std::string ask_title;  // the title prompt with its line end
  harness::ItemLabels labels;
  std::string ask_about;  // the question about the item shown
  // Answers that change or delete BAD, of ThreeItems(), and end.
  std::string changing_bad;
};
const SearchTexts& ChangeTexts();
const SearchTexts& DeleteTexts();

// An item shown in full by the program of `texts`, then its question.
std::string Reviewed(const SearchTexts& texts, const PlacedItem& item);

// A row of either program, run on a catalogue of either kind.
class Dialogue
    : public testing::TestWithParam<std::tuple<DialogueSession, Kind>> {};

// The catalogues the rows run on, placed after TINIT (so with the seed).
// Three items with different titles:
const std::vector<PlacedItem>& ThreeItems();
// Two items titled BLUE, the one placed first with the higher number, and
// CALM:
const std::vector<PlacedItem>& TwoBlueItems();
// Items() of ThreeItems(), the seed first.
const std::vector<std::string>& ThreeItemRows();

// "SEE NEXT RECORD (Y/N)?" with its line end: the same in both programs.
extern const char kAskSeeNextText[];

// Rows of the groups the two programs share: the title search, stepping
// on past the last item, and the answers to the two questions.
std::vector<DialogueSession> SharedSearchSessions(const SearchTexts& texts);
std::vector<DialogueSession> SharedSteppingSessions(const SearchTexts& texts);
std::vector<DialogueSession> SharedAnswerSessions(const SearchTexts& texts);

// `shared` followed by `own`, each run by the program of `texts` on both
// kinds: the rows of an instantiation of Dialogue.
inline auto RowsOf(const SearchTexts& texts,
                   std::vector<DialogueSession> shared,
                   std::vector<DialogueSession> own) {
  shared.insert(shared.end(), own.begin(), own.end());
  for (DialogueSession& row : shared) row.program = texts.program;
  return testing::Combine(testing::ValuesIn(shared), BothKinds());
}
