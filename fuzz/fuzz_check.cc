/*
 * Gives the checks their way to report and the fuzzer its extra signals. Text gathered with
 * AddContext stays in one global string until ClearContext, and Fail prints it before stopping the
 * process. TypedText and ControlFree share one scan built on Utf8CharAt and differ in whether CR
 * LF may pass. Feature maps a value to one of a fixed set of counters.
 */
#include "fuzz_check.h"

#include <cstdio>

namespace catalogue_fuzz {
namespace {

std::string g_context;

// libFuzzer reads this section as coverage counters and clears it before
// every input. No redzones: its pages are read as one array.
constexpr std::size_t kFeatureCount = 1 << 14;
__attribute__((used, section("__libfuzzer_extra_counters"),
               no_sanitize("address"))) std::uint8_t g_features[kFeatureCount];

}  // namespace

std::string Escaped(const std::uint8_t* data, std::size_t size) {
  return Escaped(std::string(reinterpret_cast<const char*>(data), size));
}

void ClearContext() { g_context.clear(); }

void AddContext(const std::string& label, const std::string& text) {
  g_context += label;
  g_context += ":\n";
  g_context += text;
  g_context += '\n';
}

// Does not return, and callers rely on that. The trap ends the process abruptly, which libFuzzer
// reports as a crash on the current input.
void Fail(const std::string& what) {
  std::fprintf(stderr, "\nINVARIANT BROKEN: %s\n%s\n", what.c_str(),
               g_context.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

std::size_t Utf8CharAt(const std::string& bytes, std::size_t at) {
  // Past the end this gives 0x100, above every bound tested below, so a character cut short is
  // refused without a length test.
  auto byte = [&](std::size_t i) -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100;
  };
  unsigned lead = byte(at);
  std::size_t len;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    // The narrower second byte rules out overlong forms after E0 and F0, surrogates after ED and
    // values above U+10FFFF after F4. ED A0 80 gives 0, since A0 is above 9F.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < len; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return len;
}

namespace {

// Checks whole characters from the start; `line_ends` lets CR LF pass.
bool Controlless(const std::string& bytes, bool line_ends, std::string* why) {
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Must precede the control test, which refuses a CR or LF standing alone.
    if (line_ends && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      i += 2;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      *why = "control byte at offset " + std::to_string(i);
      return false;
    }
    std::size_t len = Utf8CharAt(bytes, i);
    if (len == 0) {
      *why = "no whole UTF-8 character at offset " + std::to_string(i);
      return false;
    }
    // C2 80 to C2 9F are valid UTF-8 but encode controls. The second byte exists, since Utf8CharAt
    // has accepted the pair.
    if (c == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
      *why = "C1 control at offset " + std::to_string(i);
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

bool TypedText(const std::string& bytes, std::string* why) {
  return Controlless(bytes, false, why);
}

bool ControlFree(const std::string& out, std::string* why) {
  return Controlless(out, true, why);
}

std::uint64_t Hash(const std::string& bytes, std::uint64_t seed) {
  std::uint64_t h = 1469598103934665603ULL ^ seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

void Feature(std::uint64_t value) {
  value ^= value >> 29;
  value *= 0xBF58476D1CE4E5B9ULL;
  value ^= value >> 32;
  std::uint8_t& counter = g_features[value % kFeatureCount];
  // Stops at 255, since wrapping to 0 would make the feature look unseen.
  if (counter != 0xFF) ++counter;
}

void LineFeatures(const std::vector<int>& classes) {
  std::uint64_t one = 0, two = 0;
  for (int c : classes) {
    // One is added so that class 0 differs from the 0 for no earlier line. Classes 4 and 100
    // become 5 and 101, with the pair 5 << 16 | 101. Bits 40 and 41 keep pairs and triples apart
    // while classes stay below 255.
    std::uint64_t now = static_cast<std::uint64_t>(c) + 1;
    Feature(now);
    Feature((one << 16) | now | (1ULL << 40));
    Feature((two << 32) | (one << 16) | now | (1ULL << 41));
    two = one;
    one = now;
  }
}

}  // namespace catalogue_fuzz
