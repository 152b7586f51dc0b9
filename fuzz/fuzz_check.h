// What every fuzz target shares: stopping on a broken invariant so that
// libFuzzer keeps the input, readable bytes in the report, the text rules
// of a stored answer, and coverage features taken from what a child
// program did (its own code is not instrumented for this process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "escaped.h"

namespace catalogue_fuzz {

// Bytes with CR, LF, BEL, ESC and every other byte outside printable ASCII
// shown as escapes, and the backslash doubled.
using harness::Escaped;
std::string Escaped(const std::uint8_t* data, std::size_t size);

// Text printed with a failure: the input and whatever the target adds
// (program output, catalogue rows). Cleared at the start of each input.
void ClearContext();
void AddContext(const std::string& label, const std::string& text);

// Prints "INVARIANT BROKEN: <what>" and the context to stderr, then traps.
[[noreturn]] void Fail(const std::string& what);

// Length of the whole UTF-8 character (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF) that starts at bytes[at], or 0 when
// none starts there.
std::size_t Utf8CharAt(const std::string& bytes, std::size_t at);

// True when `bytes` is what typed keys can leave: whole UTF-8 characters,
// none of them a byte below 0x20, 0x7F or a C1 control (U+0080-U+009F).
// Else false with *why set.
bool TypedText(const std::string& bytes, std::string* why);

// True when a program's output to a pipe carries no control: no byte below
// 0x20 but the CR LF of a line end, no 0x7F, no byte that is no part of a
// whole UTF-8 character, no C1 control. Else false with *why set.
bool ControlFree(const std::string& out, std::string* why);

// Marks one feature of the run for libFuzzer (an extra coverage counter):
// the same value twice counts up, as an edge taken twice does.
void Feature(std::uint64_t value);
// Features for the lines a program wrote, each line given as a small class
// (which prompt, which kind of item line): each class, and each pair and
// triple of consecutive ones, so that new paths through a dialogue count
// as new while the typed values do not.
void LineFeatures(const std::vector<int>& classes);

std::uint64_t Hash(const std::string& bytes, std::uint64_t seed = 0);

}  // namespace catalogue_fuzz
