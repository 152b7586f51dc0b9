#include "char_facts.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

namespace catalogue {
namespace {

// Made once and kept for the whole run; null when C.UTF-8 is missing.
locale_t Utf8Locale() {
  static const locale_t locale =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// Controls are controls whatever a locale file says.
bool Control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool CharPrintable(char32_t c) {
  if (Control(c) || c > 0x10FFFF) return false;
  locale_t locale = Utf8Locale();
  // Without the locale only the controls are known; everything else is
  // taken as text rather than hidden.
  if (locale == static_cast<locale_t>(nullptr)) return true;
  return iswprint_l(static_cast<wint_t>(c), locale) != 0;
}

int CharColumns(char32_t c) {
  if (Control(c)) return 0;
  locale_t locale = Utf8Locale();
  if (locale == static_cast<locale_t>(nullptr)) return 1;
  // wcwidth has no locale-taking form: switch this thread for the call.
  locale_t before = uselocale(locale);
  int columns = wcwidth(static_cast<wchar_t>(c));
  uselocale(before);
  return columns < 0 ? 1 : columns;
}

}  // namespace catalogue
