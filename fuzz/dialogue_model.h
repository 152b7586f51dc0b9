// The three dialogues restated from their description, over redirected
// standard input without a terminal behind it: what each prints and what
// the catalogue holds after it, for the given items and input bytes.
#pragma once

#include <string>
#include <vector>

#include "catalogue_view.h"

namespace catalogue_fuzz {

struct ModelRun {
  std::string out;
  std::vector<Item> after;  // in number order
};

ModelRun ModelTunez(const std::vector<Item>& before, const std::string& input);
ModelRun ModelTunezchg(const std::vector<Item>& before,
                       const std::string& input);
ModelRun ModelTunezdel(const std::vector<Item>& before,
                       const std::string& input);

}  // namespace catalogue_fuzz
