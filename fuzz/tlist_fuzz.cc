// TLIST and TLIST2, run whole over a catalogue the input describes.
//
// Input: byte 0: bit 0 chooses TLIST (title order) or TLIST2 (package
// order), bits 1-7 the number of items (modulo 41). Each item then takes 3
// bytes: the first two bytes of its title and the first byte of its
// package type (the rest spaces); its artist names its number. The numbers
// are spread out and placed out of order. The bytes after the items are
// the program's standard input (the pause answers).
//
// The listing must be exactly the quick view of the items whose key field
// is not below spaces, in byte order of that field and equal keys by
// number, 18 to a page, whatever the pause answers are, each stored byte
// that is no part of a printable character shown as '?' and each field
// taking as many columns as it has bytes; no control in the output; the
// count in its last footer is the number of those items; the file's bytes
// are not changed.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue_view.h"
#include "fuzz_check.h"
#include "program_runner.h"

namespace {

using catalogue_fuzz::AddContext;
using catalogue_fuzz::Escaped;
using catalogue_fuzz::Fail;
using catalogue_fuzz::Item;

constexpr char kFile[] = "tunez.dat";
constexpr std::size_t kMaxItems = 40;

// A catalogue with the seed item only, made once by TINIT.
const std::string& SeededFile() {
  static const std::string bytes = [] {
    std::string dir = catalogue_fuzz::ScratchDir() + "/template";
    if (mkdir(dir.c_str(), 0700) != 0)
      catalogue_fuzz::SetupFailed("cannot make " + dir);
    catalogue_fuzz::ProgramRun init = catalogue_fuzz::RunProgram(dir, "TINIT", "");
    if (init.exit_code != 0)
      catalogue_fuzz::SetupFailed("TINIT: " + catalogue_fuzz::Describe(init));
    std::string file = catalogue_fuzz::ReadFile(dir + "/" + kFile);
    catalogue_fuzz::RemoveDir(dir);
    return file;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  catalogue_fuzz::ClearContext();
  bool by_package = (data[0] & 1) != 0;
  std::size_t wanted = (data[0] >> 1) % (kMaxItems + 1);
  std::size_t at = 1;
  std::vector<Item> placed;
  for (std::size_t k = 0; k < wanted && at + 3 <= size; ++k, at += 3) {
    char number[8];
    std::snprintf(number, sizeof number, "%05zu", (k + 1) * 7919 % 100000);
    std::string title = {static_cast<char>(data[at]),
                         static_cast<char>(data[at + 1])};
    std::string package(1, static_cast<char>(data[at + 2]));
    placed.push_back(catalogue_fuzz::MakeItem(number, title, package,
                                              std::string("ARTIST ") + number));
  }
  std::string input(reinterpret_cast<const char*>(data + at), size - at);
  const char* program = by_package ? "TLIST2" : "TLIST";
  catalogue_fuzz::ListKey key = by_package ? catalogue_fuzz::ListKey::kPackage
                                           : catalogue_fuzz::ListKey::kTitle;

  std::string dir = catalogue_fuzz::ScratchDir() + "/run";
  catalogue_fuzz::RemoveDir(dir);
  if (mkdir(dir.c_str(), 0700) != 0)
    catalogue_fuzz::SetupFailed("cannot make " + dir);
  std::string db = dir + "/" + kFile;
  catalogue_fuzz::WriteFile(db, SeededFile());
  catalogue_fuzz::PlaceItems(db, placed);
  const std::string file_before = catalogue_fuzz::ReadFile(db);
  std::vector<Item> before;
  std::string problem;
  if (!catalogue_fuzz::ReadItems(db, &before, &problem))
    catalogue_fuzz::SetupFailed("placed catalogue: " + problem);

  AddContext("program", program);
  AddContext("items", catalogue_fuzz::ShowItems(before));
  AddContext("standard input", Escaped(input));
  catalogue_fuzz::ProgramRun run = catalogue_fuzz::RunProgram(dir, program, input);
  AddContext("output", Escaped(run.out));
  AddContext("error output", Escaped(run.err));
  AddContext("how it ended", catalogue_fuzz::Describe(run));

  if (run.timed_out || run.term_signal != 0 || run.exit_code != 0)
    Fail(std::string(program) + " did not end normally: " +
         catalogue_fuzz::Describe(run));
  if (!run.err.empty()) Fail(std::string(program) + " wrote an error output");
  if (!catalogue_fuzz::ControlFree(run.out, &problem))
    Fail(std::string(program) + " wrote a control: " + problem);
  std::string expected = catalogue_fuzz::ExpectedListing(before, key);
  if (run.out != expected) {
    AddContext("expected output", Escaped(expected));
    Fail("the listing differs from the quick view of the items");
  }
  std::size_t listed = 0;
  for (const Item& item : before)
    if (catalogue_fuzz::Listed(item, key)) ++listed;
  int count = catalogue_fuzz::LastRecordCount(run.out);
  if (count < 0 || static_cast<std::size_t>(count) != listed)
    Fail("last RECORD COUNT " + std::to_string(count) + ", " +
         std::to_string(listed) + " items listed");
  catalogue_fuzz::Feature(0x6300 + listed);

  if (catalogue_fuzz::ListDir(dir) != kFile)
    Fail("the directory holds " + catalogue_fuzz::ListDir(dir));
  std::vector<Item> after;
  if (!catalogue_fuzz::ReadItems(db, &after, &problem))
    Fail("catalogue after the listing: " + problem);
  if (after != before) Fail("the listing changed the catalogue");
  if (catalogue_fuzz::ReadFile(db) != file_before)
    Fail("the listing changed the file's bytes");
  catalogue_fuzz::RemoveDir(dir);
  return 0;
}
