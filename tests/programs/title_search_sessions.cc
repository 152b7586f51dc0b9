/*
 * Builds scripted sessions for the change and delete programs: the typed answers, the screen
 * output they must give and the catalogue rows expected afterwards. Each builder takes one
 * program's texts and joins its prompts with the sample items, so the same cases serve both
 * programs. The sample data sits in function-local statics, which keeps the pointers handed to the
 * sessions valid.
 */
#include "title_search_sessions.h"

const char kAskSeeNextText[] = "SEE NEXT RECORD (Y/N)?\r\n";

const SearchTexts& ChangeTexts() {
  // The last string accepts a change: BAD is found, y agrees, field 1 gets the text gone, and 0
  // quits.
  static const SearchTexts texts = {
      "TUNEZCHG",
      "Change",
      "ENTER MUSIC TITLE TO MODIFY\r\n",
      harness::kChangeLabels,
      " \r\nMAKE CHANGES TO THIS RECORD (Y/N)?\r\n",
      "BAD\ry\r1\rgone\r0\r"};
  return texts;
}

const SearchTexts& DeleteTexts() {
  static const SearchTexts texts = {
      "TUNEZDEL",
      "Delete",
      "ENTER MUSIC TITLE TO DELETE.\r\n",
      harness::kDeleteLabels,
      " \r\nDELETE THIS RECORD (Y/N)?\r\n",
      "BAD\ry\r"};
  return texts;
}

std::string Reviewed(const SearchTexts& texts, const PlacedItem& item) {
  return harness::ShownItem(texts.labels, item.title, item.package,
                            item.artist) +
         texts.ask_about;
}

const std::vector<PlacedItem>& ThreeItems() {
  // The expected screens rely on the titles ascending: BA must find BAD, and a step on from ABBA
  // GOLD must meet BAD. ThreeItemRows repeats these values and has to change with them.
  static const std::vector<PlacedItem> items = {
      {"00001", "ABBA GOLD", "CD", "ABBA"},
      {"00002", "BAD", "LP", "THE SINGER"},
      {"00003", "THRILLER", "RECORD", "THE SINGER"},
  };
  return items;
}

const std::vector<PlacedItem>& TwoBlueItems() {
  // Two items share a title, and the one with the higher number is listed first.
  static const std::vector<PlacedItem> items = {
      {"00005", "BLUE", "LP", "LATER"},
      {"00002", "BLUE", "CD", "EARLIER"},
      {"00007", "CALM", "CD", "LAST"},
  };
  return items;
}

const std::vector<std::string>& ThreeItemRows() {
  static const std::vector<std::string> rows = {
      "00000|<0>|<0>|<0>",
      "00001|ABBA GOLD|CD|ABBA",
      "00002|BAD|LP|THE SINGER",
      "00003|THRILLER|RECORD|THE SINGER",
  };
  return rows;
}

namespace {

// The pieces of one program's screen the rows are made of.
struct Screen {
  explicit Screen(const SearchTexts& t)
      : title(t.ask_title),
        abba(Reviewed(t, ThreeItems()[0])),
        bad(Reviewed(t, ThreeItems()[1])),
        thriller(Reviewed(t, ThreeItems()[2])) {}
  std::string title, abba, bad, thriller;
  std::string see_next = kAskSeeNextText;
};

// With ChangeTexts the first use below gives EnterAloneFirstAtChangeIsNeither.
std::string Named(const char* before, const SearchTexts& t, const char* after) {
  return std::string(before) + t.question + after;
}

}  // namespace

// When the input runs out, every later answer is Enter alone: an undecided
// end then asks for the title once more, and that ends the run.
std::vector<DialogueSession> SharedSearchSessions(const SearchTexts& t) {
  const Screen s(t);
  const auto* three = &ThreeItems();
  const auto& rows = ThreeItemRows();
  // A search shows the first title not below the typed one: CAT sorts after BAD and finds
  // THRILLER, while nothing follows ZZZ, so the title is asked again.
  return {
      {"NoInputEndsAtTheTitle", three, "", s.title, rows},
      {"SpacesOnlyTitleEnds", three, "   \rn\rn\r", s.title, rows},
      {"BeginningOfATitle", three, "ABBA\rn\rn\r",
       s.title + s.abba + s.see_next, rows},
      {"NextTitleInOrder", three, "BA\rn\rn\r", s.title + s.bad + s.see_next,
       rows},
      {"TitleNotStoredFindsTheNext", three, "CAT\rn\rn\r",
       s.title + s.thriller + s.see_next, rows},
      {"LowerCaseFindsTheSame", three, "abba gold\rn\rn\r",
       s.title + s.abba + s.see_next, rows},
      {"AboveAllShowsNothingAndAsksAgain", three, "ZZZ\rbad\rn\rn\r",
       s.title + s.title + s.bad + s.see_next, rows},
  };
}

std::vector<DialogueSession> SharedSteppingSessions(const SearchTexts& t) {
  const Screen s(t);
  // Each n declines the item and each y steps on; the y after THRILLER finds no next title and
  // leads back to the title prompt.
  return {
      {"PastTheLastAfterManySteps", &ThreeItems(), "abba\rn\ry\rn\ry\rn\ry\r",
       s.title + s.abba + s.see_next + s.bad + s.see_next + s.thriller +
           s.see_next + s.title,
       ThreeItemRows()},
  };
}

std::vector<DialogueSession> SharedAnswerSessions(const SearchTexts& t) {
  const Screen s(t);
  const auto* three = &ThreeItems();
  const auto& rows = ThreeItemRows();
  // Enter alone keeps the earlier answer to the same question: after n at ABBA GOLD it counts as n
  // at BAD. With no earlier answer it is neither, and the title is asked again.
  return {
      {Named("EnterAloneFirstAt", t, "IsNeither"), three, "BAD\r\r\r",
       s.title + s.bad + s.title, rows},
      {"EnterAloneFirstAtSeeNextIsNeither", three, "BAD\rn\r\r",
       s.title + s.bad + s.see_next + s.title, rows},
      {Named("EnterAloneAt", t, "AfterNIsN"), three, "ABBA\rn\ry\r\rn\r",
       s.title + s.abba + s.see_next + s.bad + s.see_next, rows},
      // The Y left in the see-next answer is not acted on.
      {Named("Other", t, "AnswerAsksNoSeeNext"), three, "ABBA\rn\ry\rX\r",
       s.title + s.abba + s.see_next + s.bad + s.title, rows},
      {"OtherSeeNextAnswerIsUndecided", three, "BAD\rn\rX\rCAT\rn\rn\r",
       s.title + s.bad + s.see_next + s.title + s.thriller + s.see_next, rows},
  };
}
