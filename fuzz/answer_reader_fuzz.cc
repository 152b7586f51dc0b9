// Answer reading from a byte stream: key source, key decoder and answer
// editor together, as the console runs them, answer after answer on one
// decoder.
//
// Input: byte 0 chooses the reading, the rest is the script of the key
// source.
//   bit 0     0: terminal keys (echo), 1: redirected input (silent)
//   bits 1-2  the first answer: 0 text of 32, 1 text of 8, 2 text of 1,
//             3 a one-digit number
//   bit 3     the kind changes from answer to answer (as in a dialogue)
//   bits 4-5  what the field held before: spaces, zero bytes, letters, or
//             a mix with ESC and other control bytes
// Script: each byte arrives as it is, except 0xFF, which starts a beat:
//   0xFF 0xFF  the byte 0xFF
//   0xFF 0xFE  a signal cuts the wait short
//   0xFF n     a pause of 5*n ms (virtual time: a wait that is shorter
//              times out, and nothing sleeps)
// After the script the source is gone.
//
// Each answer is read three ways: over a field of 0xFF bytes (no typed
// character holds one, so what was stored shows), over a field holding the
// chosen old content, and, where the rules are simple enough to restate
// (redirected input; terminal keys whose escape sequences are whole and
// named, see answer_model.h), by a model written from the console's rules. Every answer must keep the field's width and the
// bytes past what was stored, store only whole printable characters, echo
// only characters, BEL, BS SP BS and CR LF (nothing when redirected), and
// the reading must end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "answer_editor.h"
#include "answer_model.h"
#include "fuzz_check.h"
#include "key_decoder.h"
#include "key_source.h"

namespace {

using catalogue::AnswerEditor;
using catalogue::AnswerEnd;
using catalogue::KeyDecoder;
using catalogue_fuzz::AddContext;
using catalogue_fuzz::Beat;
using catalogue_fuzz::Escaped;
using catalogue_fuzz::Fail;
using catalogue_fuzz::Feature;
using catalogue_fuzz::ModelReader;
using catalogue_fuzz::DecoderWaitsWithoutEnd;
using catalogue_fuzz::StringEcho;

std::vector<Beat> ParseScript(const std::uint8_t* data, std::size_t size) {
  std::vector<Beat> beats;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0xFF) {
      beats.push_back({Beat::Kind::kByte, data[i], 0});
    } else if (i + 1 < size) {
      std::uint8_t n = data[++i];
      if (n == 0xFF) {
        beats.push_back({Beat::Kind::kByte, 0xFF, 0});
      } else if (n == 0xFE) {
        beats.push_back({Beat::Kind::kSignal, 0, 0});
      } else {
        beats.push_back({Beat::Kind::kPause, 0, 5 * n});
      }
    }
  }
  return beats;
}

struct Kind {
  std::size_t width;
  bool digits;
};
constexpr Kind kKinds[] = {{32, false}, {8, false}, {1, false}, {1, true}};

// The old content of the field, by pattern.
std::string OldContent(int pattern, std::size_t width) {
  static const char kMix[] = "\x1b[D\x00\x7f\xc3\x08\r\n z\xe6\x97 A0";
  std::string old(width, ' ');
  for (std::size_t i = 0; i < width; ++i) {
    switch (pattern) {
      case 0: old[i] = ' '; break;
      case 1: old[i] = '\0'; break;
      case 2: old[i] = static_cast<char>('a' + i % 26); break;
      default: old[i] = kMix[i % (sizeof kMix - 1)]; break;
    }
  }
  return old;
}

constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kGuardLen = 16;

// One answer into a field of `old` with guard bytes around it; returns the
// field and checks the guards.
std::string ReadOne(KeyDecoder& keys, const Kind& kind, bool quiet,
                    const std::string& old, std::string* echo,
                    AnswerEnd* end) {
  std::string buffer(kGuardLen, static_cast<char>(kGuard));
  buffer += old;
  buffer += std::string(kGuardLen, static_cast<char>(kGuard));
  StringEcho sink;
  AnswerEditor editor(kind.width, kind.digits, quiet);
  *end = catalogue::EditAnswer(keys, editor, sink);
  editor.StoreInto(&buffer[kGuardLen]);
  for (std::size_t i = 0; i < kGuardLen; ++i) {
    if (static_cast<unsigned char>(buffer[i]) != kGuard ||
        static_cast<unsigned char>(buffer[buffer.size() - 1 - i]) != kGuard)
      Fail("bytes outside the field were written: " + Escaped(buffer));
  }
  *echo = sink.text;
  return buffer.substr(kGuardLen, old.size());
}

// The echo of a terminal answer: characters, BEL, one BS SP BS per column
// erased, and CR LF only at the very end.
void CheckEcho(const std::string& echo, const Kind& kind, AnswerEnd end) {
  for (std::size_t i = 0; i < echo.size();) {
    unsigned char c = static_cast<unsigned char>(echo[i]);
    if (c == '\a') {
      ++i;
    } else if (echo.compare(i, 3, "\b \b") == 0) {
      i += 3;
    } else if (echo.compare(i, 2, "\r\n") == 0) {
      if (i + 2 != echo.size()) Fail("line end inside an echo");
      if (end == AnswerEnd::kInputEnd) Fail("line end echoed at input end");
      i += 2;
    } else if (c >= 0x20 && c != 0x7F) {
      std::size_t len = catalogue_fuzz::Utf8CharAt(echo, i);
      if (len == 0) Fail("echo holds a byte that is no whole character");
      if (c == 0xC2 && static_cast<unsigned char>(echo[i + 1]) < 0xA0)
        Fail("echo holds a C1 control");
      if (kind.digits && (c < '0' || c > '9'))
        Fail("a digit answer echoed a character that is no digit");
      i += len;
    } else {
      Fail("echo holds a control byte");
    }
  }
}

// The model's echo (erases marked) against the real one: an erase of an
// ASCII character is exactly one BS SP BS, of a longer one 0 to 2; a run of
// erases is matched as a whole.
bool EchoMatches(const std::string& model, const std::string& real) {
  std::size_t m = 0, r = 0;
  while (m < model.size()) {
    if (model[m] != '\x01') {
      if (r >= real.size() || real[r] != model[m]) return false;
      ++m;
      ++r;
      continue;
    }
    std::size_t least = 0, most = 0;
    while (m < model.size() && model[m] == '\x01') {
      std::size_t len = catalogue_fuzz::Utf8CharAt(model, m + 1);
      if (len == 0) return false;
      least += len == 1 ? 1 : 0;
      most += len == 1 ? 1 : 2;
      m += 1 + len;
    }
    std::size_t erases = 0;
    while (real.compare(r, 3, "\b \b") == 0) {
      r += 3;
      ++erases;
    }
    if (erases < least || erases > most) return false;
  }
  return r == real.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  catalogue_fuzz::ClearContext();
  std::uint8_t config = data[0];
  bool redirected = (config & 1) != 0;
  int first_kind = (config >> 1) & 3;
  bool cycle = (config & 8) != 0;
  int pattern = (config >> 4) & 3;
  std::vector<Beat> beats = ParseScript(data + 1, size - 1);
  std::vector<Beat> model_beats = beats;
  bool modelled =
      redirected || catalogue_fuzz::TerminalModelScript(beats, &model_beats);

  AddContext("input", Escaped(data, size));
  AddContext("reading", std::string(redirected ? "redirected" : "terminal") +
                            ", first kind " + std::to_string(first_kind) +
                            (cycle ? ", changing" : "") + ", old content " +
                            std::to_string(pattern));

  KeyDecoder::Mode mode =
      redirected ? KeyDecoder::Mode::kRedirected : KeyDecoder::Mode::kTerminal;
  harness::ScriptedKeys source_a(beats, DecoderWaitsWithoutEnd),
      source_b(beats, DecoderWaitsWithoutEnd);
  KeyDecoder keys_a(source_a, mode), keys_b(source_b, mode);
  ModelReader model(model_beats, redirected);

  // Every answer that a key ends took at least one byte of the script.
  std::size_t max_answers = beats.size() + 2;
  for (std::size_t answer = 0;; ++answer) {
    if (answer > max_answers) Fail("more answers than the script has beats");
    const Kind& kind = kKinds[cycle ? (first_kind + answer) % 4 : first_kind];
    std::string old = OldContent(pattern, kind.width);
    std::string echo_a, echo_b;
    AnswerEnd end_a, end_b;
    std::string field_a = ReadOne(keys_a, kind, redirected,
                                  std::string(kind.width, '\xff'), &echo_a,
                                  &end_a);
    std::string field_b = ReadOne(keys_b, kind, redirected, old, &echo_b,
                                  &end_b);
    std::string stored = field_a.substr(0, field_a.find('\xff'));
    AddContext("answer " + std::to_string(answer + 1),
               "width " + std::to_string(kind.width) +
                   (kind.digits ? " digit" : "") + ", stored \"" +
                   Escaped(stored) + "\", echo \"" + Escaped(echo_a) + "\"" +
                   (end_a == AnswerEnd::kInputEnd ? ", input end" : ""));

    if (field_a.size() != kind.width || field_b.size() != kind.width)
      Fail("the field changed its width");
    if (field_a.find_first_not_of('\xff', stored.size()) != std::string::npos)
      Fail("the stored bytes are not all at the start of the field");
    if (field_b != stored + old.substr(stored.size()))
      Fail("bytes past what was stored lost their old content: \"" +
           Escaped(field_b) + "\"");
    if (echo_a != echo_b || end_a != end_b)
      Fail("the old content of the field changed the reading");
    std::string why;
    if (!catalogue_fuzz::TypedText(stored, &why))
      Fail("stored bytes are no typed text: " + why);
    if (kind.digits && !stored.empty() &&
        (stored.size() != 1 || stored[0] < '0' || stored[0] > '9'))
      Fail("a digit field holds more than one digit");
    if (redirected && !echo_a.empty()) Fail("redirected input was echoed");
    if (!redirected) CheckEcho(echo_a, kind, end_a);

    if (modelled) {
      ModelReader::Answer expected = model.Read(kind.width, kind.digits);
      if (expected.stored != stored || expected.end != end_a ||
          !EchoMatches(expected.echo, echo_a))
        Fail("the reading differs from the rules: expected stored \"" +
             Escaped(expected.stored) + "\", echo \"" +
             Escaped(expected.echo) + "\" (\\x01 marks an erase)" +
             (expected.end == AnswerEnd::kInputEnd ? ", input end" : ""));
    }

    // Bounded features: the answer's place, how much it stored, its end.
    Feature((answer < 15 ? answer : 15) * 128 + stored.size() * 2 +
            (end_a == AnswerEnd::kInputEnd));

    if (end_a == AnswerEnd::kInputEnd) break;
  }

  // After the input end every answer ends at once: nothing stored or echoed.
  std::string echo, old = OldContent(pattern, 8);
  AnswerEnd end;
  std::string field = ReadOne(keys_a, {8, false}, redirected, old, &echo, &end);
  if (end != AnswerEnd::kInputEnd || field != old || !echo.empty())
    Fail("an answer after the input end was not empty");
  if (source_a.calls_after_end() != 0)
    Fail("the key source was asked again after it was gone");
  // Each call takes a beat, times out, or finds the end (once).
  if (source_a.calls() > beats.size() + source_a.timeouts() + 1)
    Fail("the key source was asked more often than the script can answer");
  Feature(0x7100 + (source_a.timeouts() < 16 ? source_a.timeouts() : 16));
  Feature(0x7200 + modelled);
  return 0;
}
