// The text of an SQL statement. Only a string literal, or a constant array
// made of one, can become SqlText: the constructor runs at compile time and
// reads every byte, which it cannot do for text made or changed while the
// program runs. So no statement is ever built from data; values are bound.
#pragma once

#include <cstddef>

namespace catalogue {

class SqlText {
 public:
  template <std::size_t N>
  consteval SqlText(const char (&text)[N])  // implicit: SqlText s = "..."
      : text_(text) {
    for (std::size_t i = 0; i + 1 < N; ++i)
      if (text[i] == '\0') throw "SQL text holds a NUL";
    if (text[N - 1] != '\0') throw "SQL text must end with its NUL";
  }

  constexpr const char* c_str() const { return text_; }

 private:
  const char* text_;
};

}  // namespace catalogue
