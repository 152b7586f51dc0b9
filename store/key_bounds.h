// Where a read position starts in a key order: the same for every kind of
// catalogue, so that both seek from the same bytes.
#pragma once

#include <cstddef>

#include "keyed_file.h"
#include "record.h"

namespace catalogue {

// The index of `key` in the key table.
inline int KeyIndex(Key key) { return static_cast<int>(key) - 1; }

// The bytes of `key`'s field in `area`.
inline const char* FieldOf(const Listem& area, Key key) {
  return reinterpret_cast<const char*>(&area) + Declaration(key).offset;
}

// Fills `bound` with the `len` bytes a Start with `rel` seeks from (the
// first key at or above them): `field`'s first `len` bytes, or for kGreater
// the next `len`-byte string after them. False when no key can be greater.
bool StartBound(KeyedFile::Rel rel, const char* field, std::size_t len,
                unsigned char* bound);

}  // namespace catalogue
