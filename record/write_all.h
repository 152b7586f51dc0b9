// Writing all of a run of bytes to a descriptor.
#pragma once

#include <cstddef>

namespace catalogue {

// Writes all `len` bytes to `fd`, again after an interrupted write. False
// when it could not, with errno set (EIO when the descriptor took nothing).
// Async-signal-safe.
bool WriteAll(int fd, const void* bytes, std::size_t len);

}  // namespace catalogue
