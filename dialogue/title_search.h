// The title search and the item display that the change and delete
// dialogues share.
#pragma once

#include "file_status.h"
#include "keyed_file.h"
#include "record.h"

namespace catalogue {

// Positions on the title in `area` (not less than, all 32 bytes) and reads
// the first item at or above it into `area`. Sets `end_of_list` to "N", or
// to "Y" when there is no such item; true when an item was found.
bool SearchTitle(KeyedFile& file, Listem& area, char& end_of_list,
                 CallSite start_site, CallSite read_site);

// Reads the item after the one read last, in title order, into `area`.
// Sets `end_of_list` to "Y" at the end; true when an item was read.
bool StepOn(KeyedFile& file, Listem& area, char& end_of_list,
            CallSite read_site);

// The three labels of an item display, 22 bytes each.
struct ItemLabels {
  const char (&title)[23];
  const char (&package)[23];
  const char (&artist)[23];
};

// A line holding one space, then the three labelled lines, each field at
// its full width.
void ShowItem(const Listem& area, const ItemLabels& labels);

}  // namespace catalogue
