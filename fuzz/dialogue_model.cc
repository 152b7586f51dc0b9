/*
 * Computes, without running a program, the exact output and final items of the three dialogues for
 * given input bytes. Each function starts with after as a copy of before, takes its answers in
 * turn from a ModelReader and writes a prompt before the read that answers it. From picks the
 * items a typed title leads to, and ShowItem prints them through ShownField. A blank title ends
 * each dialogue.
 */
#include "dialogue_model.h"

#include <algorithm>
#include <cstdio>

#include "answer_model.h"
#include "screen_text.h"

namespace catalogue_fuzz {
namespace {

void Line(std::string* out, const std::string& text) { *out += text + "\r\n"; }

// Changes ASCII letters alone, so the bytes of a longer UTF-8 character stay as they are and the
// field keeps its width.
void UpperCase(std::string* field) {
  for (char& c : *field)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool Yes(char c) { return c == 'Y' || c == 'y'; }
bool No(char c) { return c == 'N' || c == 'n'; }

// The items whose title is not less than `title`, in title order and equal
// titles by number: what positioning and reading on from there give.
std::vector<Item> From(const std::vector<Item>& items, const std::string& title) {
  // For MOON padded with spaces, the harness's start items give 00008, 00006 and 00009: 00007 has
  // 0x1B after MOON and lies below the key, and lower-case night owl sorts last.
  std::vector<Item> found;
  for (const Item& item : items)
    if (item.title >= title) found.push_back(item);
  std::stable_sort(found.begin(), found.end(), [](const Item& a, const Item& b) {
    return a.title != b.title ? a.title < b.title : a.number < b.number;
  });
  return found;
}

void ShowItem(std::string* out, const Item& item,
              const harness::ItemLabels& labels) {
  *out += harness::ShownItem(labels, ShownField(item.title),
                             ShownField(item.package), ShownField(item.artist));
}

// Matches by number, which no dialogue changes, so the items keep their order.
void Replace(std::vector<Item>* items, const Item& item) {
  for (Item& i : *items)
    if (i.number == item.number) i = item;
}

}  // namespace

ModelRun ModelTunez(const std::vector<Item>& before, const std::string& input) {
  ModelRun run{"", before};
  ModelReader reader(BytesScript(input), true);
  int counter = 0;
  // Numbering goes on from the highest number in use and fills no gap: with 00009 as the highest,
  // the first new item is 00010. stoi throws on a number without digits.
  for (const Item& item : before) counter = std::max(counter, std::stoi(item.number));
  std::string another(1, '\0');
  for (;;) {
    // Stays within 0 to 99999, so %05d gives exactly five digits and fits the buffer with its end
    // byte.
    counter = (counter + 1) % 100000;
    Item item = MakeItem("", "", "", "");
    char number[8];
    std::snprintf(number, sizeof number, "%05d", counter);
    item.number = number;
    Line(&run.out, "ENTER MUSIC TITLE.");
    reader.ReadInto(&item.title);
    UpperCase(&item.title);
    // A blank title leaves before anything is stored; a blank package or artist does not stop the
    // item.
    if (item.title == std::string(32, ' ')) return run;
    Line(&run.out, "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).");
    reader.ReadInto(&item.package);
    UpperCase(&item.package);
    Line(&run.out, "ENTER ARTIST NAME.");
    reader.ReadInto(&item.artist);
    UpperCase(&item.artist);
    for (int i = 0; i < 25; ++i) Line(&run.out, " ");
    run.after.push_back(item);  // numbers above every stored one
    Line(&run.out, " ");
    Line(&run.out, "ADD ANOTHER MUSIC RECORD (Y/N)?");
    reader.ReadInto(&another);
    Line(&run.out, " ");
    // Every answer but yes ends the dialogue, with the item already stored. The two other
    // dialogues go back to the title prompt when an answer is neither yes nor no.
    if (!Yes(another[0])) return run;
  }
}

ModelRun ModelTunezdel(const std::vector<Item>& before,
                       const std::string& input) {
  const harness::ItemLabels& kLabels = harness::kDeleteLabels;
  ModelRun run{"", before};
  ModelReader reader(BytesScript(input), true);
  // Both start as a zero byte, which is neither yes nor no, and live outside the loop.
  std::string delete_answer(1, '\0'), see_next(1, '\0');
  for (;;) {
    std::string title(32, ' ');
    Line(&run.out, "ENTER MUSIC TITLE TO DELETE.");
    reader.ReadInto(&title);
    UpperCase(&title);
    if (title == std::string(32, ' ')) return run;
    // Searching before is enough because the one deletion is followed by a return. When nothing is
    // found, or yes is given after the last item, the title is asked for again with no message.
    std::vector<Item> found = From(before, title);
    for (const Item& item : found) {
      ShowItem(&run.out, item, kLabels);
      Line(&run.out, " ");
      Line(&run.out, "DELETE THIS RECORD (Y/N)?");
      reader.ReadInto(&delete_answer);
      if (Yes(delete_answer[0])) {
        // erase needs a real position: after still equals before here, so find cannot miss.
        run.after.erase(std::find(run.after.begin(), run.after.end(), item));
        return run;
      }
      if (!No(delete_answer[0])) break;  // undecided
      Line(&run.out, "SEE NEXT RECORD (Y/N)?");
      reader.ReadInto(&see_next);
      if (No(see_next[0])) return run;
      if (!Yes(see_next[0])) break;  // undecided
    }
  }
}

ModelRun ModelTunezchg(const std::vector<Item>& before,
                       const std::string& input) {
  const harness::ItemLabels& kLabels = harness::kChangeLabels;
  ModelRun run{"", before};
  ModelReader reader(BytesScript(input), true);
  std::string change(1, '\0'), see_next(1, '\0'), field_number(1, '\0');
  for (;;) {
    std::string title(32, ' ');
    Line(&run.out, "ENTER MUSIC TITLE TO MODIFY");
    reader.ReadInto(&title);
    UpperCase(&title);
    if (title == std::string(32, ' ')) return run;
    std::vector<Item> found = From(before, title);
    for (const Item& shown : found) {
      ShowItem(&run.out, shown, kLabels);
      Line(&run.out, " ");
      Line(&run.out, "MAKE CHANGES TO THIS RECORD (Y/N)?");
      reader.ReadInto(&change);
      if (Yes(change[0])) {
        // Gathers several changes in a copy. The loop below ends only by returning, so the list in
        // found is never read again after a change.
        Item item = shown;
        for (;;) {
          // Set back before each read, so no earlier field number is carried into it.
          field_number = "0";
          Line(&run.out, " ");
          Line(&run.out, "ENTER THE NUMBER OF THE FIELD");
          Line(&run.out, " TO CHANGE (1-3) ZERO QUITS.");
          reader.ReadInto(&field_number, true);
          if (field_number[0] > '3') {
            Line(&run.out, "INVALID ENTRY");
            continue;
          }
          if (field_number[0] == '0') {
            Replace(&run.after, item);
            return run;
          }
          std::string* field = field_number[0] == '1'   ? &item.title
                               : field_number[0] == '2' ? &item.package
                                                        : &item.artist;
          // Blanks the old value at its full width, so no tail of a longer text remains behind a
          // shorter one.
          field->assign(field->size(), ' ');
          Line(&run.out, field_number[0] == '1'
                             ? "ENTER NEW MUSIC TITLE NAME."
                         : field_number[0] == '2'
                             ? "ENTER NEW PACKAGE TYPE (CD, LP, RECORD, ECT.)."
                             : "ENTER NEW ARTIST NAME.");
          reader.ReadInto(field);
          UpperCase(field);
          // Stored after each field, so the item shown next is what the catalogue holds.
          Replace(&run.after, item);
          ShowItem(&run.out, item, kLabels);
        }
      }
      if (!No(change[0])) break;  // undecided
      Line(&run.out, "SEE NEXT RECORD (Y/N)?");
      reader.ReadInto(&see_next);
      if (No(see_next[0])) return run;
      if (!Yes(see_next[0])) break;  // undecided
    }
  }
}

}  // namespace catalogue_fuzz
