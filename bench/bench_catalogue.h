// Catalogues of a chosen size for the benches, made as a user would start
// one (TINIT) and then filled directly, far faster than the add program.
#pragma once

#include <string>

#include "bench_items.h"

namespace bench {

// Makes `dir` hold tunez.dat with the seed item and items 1 to `count`
// (`item_at`, ItemAt unless told), placed in one transaction.
void BuildCatalogue(const std::string& dir, int count,
                    catalogue::Listem (*item_at)(int) = ItemAt);

// The catalogue file in `dir`.
std::string CataloguePath(const std::string& dir);

}  // namespace bench
