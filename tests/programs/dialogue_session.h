// One dialogue session as a table row: a catalogue, the bytes typed, and
// what the run must show and leave.
#pragma once

#include <string>
#include <vector>

#include "both_kinds.h"
#include "catalogue_rows.h"

struct DialogueSession {
  std::string name;  // the test's name: letters and digits
  const std::vector<PlacedItem>* catalogue;
  std::string input;
  std::string out;                // exact standard output
  std::vector<std::string> rows;  // Items() after the run
  const char* program = nullptr;  // the program run, as RowsOf sets
};

// Runs `program` on a fresh catalogue of `kind` with the session's input
// and checks a normal end, the exact output, nothing on the error output,
// the rows and the catalogue's integrity.
void ExpectSession(const char* program, const DialogueSession& s, Kind kind);
