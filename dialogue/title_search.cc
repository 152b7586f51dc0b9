/*
 * Runs the dialogue that finds items by title and offers them for an action. TitleStep puts the
 * typed title into the record area, SearchTitle reads the first match over it, and Review shows
 * that same area, acts on it or reads on. The area is thus both search key and result.
 */
#include "title_search.h"

#include <cstring>

#include "console.h"
#include "fields.h"
#include "run_end.h"
#include "stored_text.h"

namespace catalogue {

bool SearchTitle(KeyedFile& file, Listem& area, CallSite start_site,
                 CallSite read_site) {
  if (file.Start(Key::kTitle, KeyedFile::Rel::kNotLess, sizeof area.title,
                 area, start_site)
          .InvalidKey())
    return false;
  return !file.ReadNext(area, read_site).AtEnd();
}

bool StepOn(KeyedFile& file, Listem& area, CallSite read_site) {
  return !file.ReadNext(area, read_site).AtEnd();
}

void ShowItem(const Listem& area, const ItemLabels& labels) {
  Show(" ", LineEnd::kYes);
  Show(labels.title, LineEnd::kNo);
  ShowStoredField(area.title, LineEnd::kYes);
  Show(labels.package, LineEnd::kNo);
  ShowStoredField(area.package, LineEnd::kYes);
  Show(labels.artist, LineEnd::kNo);
  ShowStoredField(area.artist, LineEnd::kYes);
}

void ItemReview::TitleStep(KeyedFile& file, Listem& area,
                           const char* blank_number, CallSite start_site,
                           CallSite read_site) {
  // Without this, Enter alone would leave the title of the item read last in the area, and the
  // blank title that ends the run could not be recognised.
  std::memset(&area, ' ', sizeof area);
  std::memcpy(area.number, blank_number, sizeof area.number);
  Show(ask_title_, ask_title_len_, LineEnd::kYes);
  ReadAnswer(area.title);
  UpperCase(area.title);
  if (AllSpaces(area.title)) EndRun(0);
  if (SearchTitle(file, area, start_site, read_site))
    Review(file, area, read_site);
}

void ItemReview::Review(KeyedFile& file, Listem& area, CallSite read_site) {
  for (;;) {
    ShowItem(area, labels_);
    Show(" ", LineEnd::kYes);
    Show(ask_act_, ask_act_len_, LineEnd::kYes);
    ReadAnswer(act_answer_);
    // The action takes no argument: it finds its item in the record area, which still holds the
    // one just shown.
    if (IsYes(act_answer_[0])) act_();
    if (!IsNo(act_answer_[0])) return;
    Show("SEE NEXT RECORD (Y/N)?", LineEnd::kYes);
    ReadAnswer(see_next_answer_);
    if (IsNo(see_next_answer_[0])) EndRun(0);
    if (!IsYes(see_next_answer_[0])) return;
    if (!StepOn(file, area, read_site)) return;
  }
}

}  // namespace catalogue
