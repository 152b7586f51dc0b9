/*
 * Runs one dialogue program on fuzzed input against a fresh copy of a prepared catalogue and stops
 * the process at the first broken rule. RunDialogue writes the cached template bytes into a new
 * directory, runs the program, checks its output text, then its directory and stored items, and
 * ends with a TLIST run when one is due. StartItems is the common reference for the template, for
 * the comparison of items and for the class given to a shown item. CheckAgainstModel is a second,
 * stricter step for a caller that holds a DialogueRun and an expected result.
 */
#include "dialogue_harness.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "fuzz_check.h"

namespace catalogue_fuzz {
namespace {

// Also the whole expected result of ListDir, so a second file beside it makes that comparison
// fail.
constexpr char kFile[] = "tunez.dat";

// The catalogue file every run starts from, made once.
const std::string& TemplateBytes() {
  // Filled on the first call, so TINIT and the SQLite inserts run once and later runs only copy
  // bytes.
  static const std::string bytes = [] {
    std::string dir = ScratchDir() + "/template";
    if (mkdir(dir.c_str(), 0700) != 0) SetupFailed("cannot make " + dir);
    ProgramRun init = RunProgram(dir, "TINIT", "");
    if (init.exit_code != 0 || !init.out.empty() || !init.err.empty())
      SetupFailed("TINIT: " + Describe(init) + " " + Escaped(init.err));
    // TINIT has already stored the seed item, so that item must stand first in StartItems and is
    // left out here.
    std::vector<Item> placed(StartItems().begin() + 1, StartItems().end());
    PlaceItems(dir + "/" + kFile, placed);
    std::vector<Item> items;
    std::string problem;
    // Reading back proves the start state before any run relies on it. The vectors are compared in
    // order, so StartItems must stay sorted by number.
    if (!ReadItems(dir + "/" + kFile, &items, &problem) ||
        items != StartItems())
      SetupFailed("the template catalogue is not as placed: " + problem);
    // Only this one file is copied into later runs, so a journal left beside it would be lost with
    // its contents.
    if (ListDir(dir) != kFile)
      SetupFailed("the template directory holds " + ListDir(dir));
    std::string file = ReadFile(dir + "/" + kFile);
    RemoveDir(dir);
    return file;
  }();
  return bytes;
}

// Each line needs its CR LF, the last one too, and empty output gives no lines. The npos case
// relies on Fail not returning, since end is used right after it.
std::vector<std::string> SplitLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < out.size()) {
    std::size_t end = out.find("\r\n", begin);
    if (end == std::string::npos) Fail("output does not end with CR LF");
    lines.push_back(out.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

// The class of an item shown, for the features: which start item it is,
// or 15 for one that none is.
int ItemClass(const std::string& title, const std::string& package) {
  const std::vector<Item>& items = StartItems();
  for (std::size_t k = 0; k < items.size(); ++k)
    if (items[k].title == title && items[k].package == package)
      return static_cast<int>(k);
  return 15;
}

// Checks every line against the program's texts, collects the items shown
// (three labelled lines in a row) and gives each line its class.
std::vector<Shown> CheckLines(const std::vector<std::string>& lines,
                              const DialogueText& text,
                              std::vector<int>* classes) {
  // Columns of title, package and artist, in the order of the labels. They are columns and not
  // bytes because a shown UTF-8 character can have more bytes than columns.
  static constexpr std::size_t kWidths[] = {32, 8, 32};
  std::vector<Shown> shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A fixed text wins over a label, and its index is its class. Item classes begin at 100, so
    // the two ranges stay apart while text.lines has at most 100 entries.
    auto known = std::find(text.lines.begin(), text.lines.end(), line);
    if (known != text.lines.end()) {
      classes->push_back(static_cast<int>(known - text.lines.begin()));
      continue;
    }
    if (text.labels.size() == 3 && line.rfind(text.labels[0], 0) == 0) {
      std::string values[3];
      for (std::size_t k = 0; k < 3; ++k) {
        const std::string& label = text.labels[k];
        // The size test comes first, so output that stops inside an item fails here instead of
        // being read past its end. A value that is not printable gives -1 columns and fails as
        // well.
        if (i + k >= lines.size() || lines[i + k].rfind(label, 0) != 0 ||
            ScreenColumns(lines[i + k].substr(label.size())) !=
                static_cast<int>(kWidths[k]))
          Fail("item display broken at output line " +
               std::to_string(i + k + 1));
        values[k] = lines[i + k].substr(label.size());
      }
      shown.push_back({values[0], values[1], values[2], i});
      classes->push_back(100 + ItemClass(values[0], values[1]));
      // The loop's own ++i takes the third line: an item at index 4 covers 4, 5 and 6, and
      // checking goes on at 7.
      i += 2;
      continue;
    }
    Fail("unexpected output line " + std::to_string(i + 1) + ": \"" +
         Escaped(line) + "\"");
  }
  return shown;
}

// Runs the listing program on what the dialogue left and compares it with a listing built from the
// items read through SQLite. A wrong number of items is reported as such before the bytes are
// compared.
void CheckListing(const std::string& dir, const std::vector<Item>& items) {
  std::string file = ReadFile(dir + "/" + kFile);
  ProgramRun list = RunProgram(dir, "TLIST", "");
  if (ReadFile(dir + "/" + kFile) != file) Fail("TLIST changed the file's bytes");
  AddContext("TLIST after the run", Describe(list) + "\n" + Escaped(list.out) +
                                        "\n" + Escaped(list.err));
  if (list.timed_out || list.term_signal != 0 || list.exit_code != 0 ||
      !list.err.empty())
    Fail("TLIST after the run: " + Describe(list));
  // For the ten start items this becomes 8: the title of 00004 equals spaces and is listed, while
  // those of 00000 and 00005 sort lower. The test further down then finds 8 + 2 = 10.
  std::size_t listed = 0;
  for (const Item& item : items)
    if (Listed(item, ListKey::kTitle)) ++listed;
  int count = LastRecordCount(list.out);
  if (count < 0 || static_cast<std::size_t>(count) != listed)
    Fail("TLIST counted " + std::to_string(count) + " items, " +
         std::to_string(listed) + " have a title not below spaces");
  // Only the seed item and 00005 were given titles below spaces, and what a
  // dialogue writes is never below them.
  if (listed + 2 != items.size())
    Fail("items with a title below spaces other than 00000 and 00005");
  if (list.out != ExpectedListing(items, ListKey::kTitle))
    Fail("TLIST output differs from the quick view of the items");
}

}  // namespace

const std::vector<Item>& StartItems() {
  // One literal is split before 2J because a hex escape takes every hex digit that follows, and
  // \x9B2 would not fit in a char.
  static const std::vector<Item> items = {
      SeedItem(),
      MakeItem("00001", "BLUE RIVER", "CD", "THE LANTERNS"),
      MakeItem("00002", "BLUE RIVER", "LP", "THE LANTERNS"),
      MakeItem("00003", "CAF\xc3\x89 NIGHTS", "RECORD", "NORA VALE"),
      MakeItem("00004", "", "TAPE", "NOBODY"),
      MakeItem("00005", "\x01HIDDEN", "CD", "UNSEEN"),
      MakeItem("00006", "ZEBRA SONGS", "", "ODD ONE"),
      // Written by someone else: controls and bytes that are no UTF-8.
      MakeItem("00007", "MOON\x1B]0;X\x07\xC2\x9B" "2J", "C\x7F\xC2\x85\xFF",
               "\xC3 JO\xED\xA0\x80 \xE6\x97\xA5\x9B"),
      MakeItem("00008", "MOON DANCE", "MC", "JO RAY"),
      MakeItem("00009", "night owl", "CD", "LOW KEY"),
  };
  return items;
}

// Tied by number to the titles in StartItems. A start item given a title not above spaces belongs
// here too, and one below spaces also changes the 2 in CheckListing.
bool Unreachable(const std::string& number) {
  return number == "00000" || number == "00004" || number == "00005";
}

void CheckAgainstModel(const DialogueRun& run, const std::string& expected_out,
                       const std::vector<Item>& expected_items) {
  if (run.run.out != expected_out) {
    AddContext("expected output", Escaped(expected_out));
    std::size_t at = 0;
    while (at < expected_out.size() && at < run.run.out.size() &&
           expected_out[at] == run.run.out[at])
      ++at;
    std::size_t line = static_cast<std::size_t>(
        std::count(expected_out.begin(), expected_out.begin() + at, '\n'));
    Fail("the output differs from the dialogue's rules from line " +
         std::to_string(line + 1));
  }
  if (run.after != expected_items) {
    AddContext("expected items", ShowItems(expected_items));
    Fail("the catalogue differs from what the dialogue's rules leave");
  }
}

// Only ASCII letters count as lower case, as in the model's UpperCase, so an accented small letter
// passes.
void CheckTypedField(const std::string& field, const std::string& what) {
  std::string why;
  if (!TypedText(field, &why)) Fail(what + " is no typed text: " + why);
  if (field.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
    Fail(what + " holds a lower-case letter");
}

DialogueRun RunDialogue(const char* program, const DialogueText& text,
                        const std::uint8_t* data, std::size_t size) {
  // The report is built up from here on: each part is added before the checks that may fail on it,
  // since Fail prints just what has been collected.
  ClearContext();
  std::string input(reinterpret_cast<const char*>(data), size);
  AddContext("standard input", Escaped(input));
  const std::string& file = TemplateBytes();
  std::string dir = ScratchDir() + "/run";
  // mkdir fails on an existing directory, so what an earlier run left has to go first.
  RemoveDir(dir);
  if (mkdir(dir.c_str(), 0700) != 0) SetupFailed("cannot make " + dir);
  WriteFile(dir + "/" + kFile, file);

  DialogueRun result;
  result.before = StartItems();
  result.run = RunProgram(dir, program, input);
  const ProgramRun& run = result.run;
  AddContext(std::string(program) + " output", Escaped(run.out));
  AddContext(std::string(program) + " error output", Escaped(run.err));
  AddContext("how it ended", Describe(run));

  if (run.timed_out || run.term_signal != 0 || run.exit_code != 0)
    Fail(std::string(program) + " did not end normally: " + Describe(run));
  if (!run.err.empty()) Fail(std::string(program) + " wrote an error output");
  std::string control;
  // Must come before the split: CR and LF pass only as a pair, so no line can later hold a single
  // one.
  if (!ControlFree(run.out, &control))
    Fail(std::string(program) + " wrote a control: " + control);
  result.lines = SplitLines(run.out);
  std::vector<int> classes;
  result.shown = CheckLines(result.lines, text, &classes);
  LineFeatures(classes);
  if (ListDir(dir) != kFile)
    Fail("the directory holds " + ListDir(dir) + " after the run");

  std::string problem;
  if (!ReadItems(dir + "/" + kFile, &result.after, &problem))
    Fail("catalogue after the run: " + problem);
  AddContext("items after the run", ShowItems(result.after));

  // Points into result.before, which must not change while the map is in use.
  std::map<std::string, const Item*> before;
  for (const Item& item : result.before) before[item.number] = &item;
  for (const Item& item : result.after) {
    auto it = before.find(item.number);
    if (it != before.end() && *it->second == item) continue;
    if (Unreachable(item.number))
      Fail("item " + item.number + " changed, though no dialogue reaches it");
    const Item* old = it != before.end() ? it->second : nullptr;
    // Only fields that differ are tested. A new package for 00007 is checked, while its old title,
    // which holds an escape byte and would fail as typed text, is left alone.
    if (old == nullptr || old->title != item.title)
      CheckTypedField(item.title, "the title of " + item.number);
    if (old == nullptr || old->package != item.package)
      CheckTypedField(item.package, "the package type of " + item.number);
    if (old == nullptr || old->artist != item.artist)
      CheckTypedField(item.artist, "the artist of " + item.number);
    // Tells the fuzzer which number was added or changed.
    Feature(Hash(item.number, 3));
  }
  // The loop above sees only items still present; this one also finds an unreachable item that was
  // deleted.
  for (const Item& item : result.before) {
    if (!Unreachable(item.number)) continue;
    bool kept = false;
    for (const Item& a : result.after)
      if (a == item) kept = true;
    if (!kept) Fail("item " + item.number + " is gone or changed");
  }
  Feature(0x5000 + result.after.size());

  // The listing of an unchanged catalogue is the same every time: it is
  // checked once, and after every run that changed something.
  static bool listed_once = false;
  if (!listed_once || result.after != result.before) CheckListing(dir, result.after);
  listed_once = true;
  RemoveDir(dir);
  return result;
}

}  // namespace catalogue_fuzz
