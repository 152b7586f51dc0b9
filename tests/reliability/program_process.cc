/*
 * Looks up program paths through the harness and counts matches in text.
 */
#include "program_process.h"

#include "built_programs.h"

std::string BuiltProgram(const char* name) { return harness::ProgramPath(name); }

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  // Matches never overlap: "AA" counts once in "AAA"; `needle` must not be empty.
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}
