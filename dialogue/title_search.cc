#include "title_search.h"

#include "console.h"

namespace catalogue {

bool SearchTitle(KeyedFile& file, Listem& area, char& end_of_list,
                 CallSite start_site, CallSite read_site) {
  end_of_list = 'N';
  if (file.Start(Key::kTitle, KeyedFile::Rel::kNotLess, sizeof area.title,
                 area, start_site)
          .InvalidKey())
    end_of_list = 'Y';
  if (end_of_list != 'Y' && file.ReadNext(area, read_site).AtEnd())
    end_of_list = 'Y';
  return end_of_list == 'N';
}

bool StepOn(KeyedFile& file, Listem& area, char& end_of_list,
            CallSite read_site) {
  if (file.ReadNext(area, read_site).AtEnd()) end_of_list = 'Y';
  return end_of_list != 'Y';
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

}  // namespace catalogue
