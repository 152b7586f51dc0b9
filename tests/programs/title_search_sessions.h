// The sessions that are the same for the change and the delete program:
// both search by title, show the item found, ask about it and offer the
// next one. Each row is built from the program's own texts, so one table
// runs against both; rows that differ stay in each program's test.
#pragma once

#include <string>
#include <vector>

#include "catalogue_rows.h"
#include "dialogue_session.h"

// The screen pieces that differ between the two programs.
struct SearchTexts {
  const char* question;   // in row names: "Change" or "Delete"
  std::string ask_title;  // the title prompt with its line end
  // An item shown in full, then the question about it.
  std::string (*reviewed)(const PlacedItem& item);
};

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

// `shared` followed by a program's own rows.
std::vector<DialogueSession> WithOwn(std::vector<DialogueSession> shared,
                                     std::vector<DialogueSession> own);
