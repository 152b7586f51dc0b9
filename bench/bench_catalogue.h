// Catalogues of a chosen size for the benches, made as a user would start
// one (TINIT) and then filled directly, far faster than the add program.
#pragma once

#include <string>

namespace bench {

// Makes `dir` hold tunez.dat with the seed item and items 1 to `count`
// (ItemAt), placed in one transaction.
void BuildCatalogue(const std::string& dir, int count);

// The catalogue file in `dir`.
std::string CataloguePath(const std::string& dir);

}  // namespace bench
