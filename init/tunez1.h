// The sub-program that writes the seed item into an empty catalogue. It
// does not return: it ends the run.
#pragma once

namespace catalogue {

[[noreturn]] void Tunez1();

}  // namespace catalogue
