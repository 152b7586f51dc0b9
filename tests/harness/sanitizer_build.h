// Whether this test was built with the address sanitizer, which slows every
// start of a program: the time limits of a rule get room for it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
