#include "fields.h"

namespace catalogue {

void UpperCase(char* field, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    if (field[i] >= 'a' && field[i] <= 'z') field[i] = field[i] - 'a' + 'A';
}

// A byte that is no digit counts as 0, so a counter that was never set
// still gets a number.
void AddDigit(char* digits, std::size_t width, int literal) {
  int carry = literal;
  for (std::size_t i = width; i-- > 0 && carry != 0;) {
    int digit = digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0;
    int sum = digit + carry;
    digits[i] = static_cast<char>('0' + sum % 10);
    carry = sum / 10;
  }
}

}  // namespace catalogue
