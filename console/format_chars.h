// Unicode format characters (category Cf): bidirectional overrides and
// isolates, zero-width space, word joiner, byte-order mark, tag characters,
// interlinear annotation and the like. They draw nothing of their own but
// change how the text around them looks.
#pragma once

namespace catalogue {

// True for a format character of the Unicode version the C library's
// tables follow.
bool CharFormat(char32_t c);

}  // namespace catalogue
