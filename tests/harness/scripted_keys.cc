/*
 * Plays a list of beats as key input without really waiting: each call takes beats from the front
 * until one gives a result or none is left, and time is only the sum of the pauses passed.
 */
#include "scripted_keys.h"

#include <cstdlib>

namespace harness {

std::vector<Beat> BytesScript(const std::string& bytes) {
  std::vector<Beat> beats;
  for (char c : bytes)
    beats.push_back({Beat::Kind::kByte, static_cast<unsigned char>(c), 0});
  return beats;
}

catalogue::KeySource::Got ScriptedKeys::Next(unsigned char* byte,
                                             int timeout_ms) {
  ++calls_;
  if (ended_) {
    ++calls_after_end_;
    return Got::kEnd;
  }
  int waited = 0;
  while (next_ < beats_.size()) {
    Beat& beat = beats_[next_];
    switch (beat.kind) {
      case Beat::Kind::kByte:
        ++next_;
        *byte = beat.byte;
        last_key_ = -1;
        return Got::kByte;
      case Beat::Kind::kKey:
        ++next_;
        *byte = 0x1B;
        last_key_ = beat.ms;
        return Got::kByte;
      case Beat::Kind::kSignal:
        ++next_;
        return Got::kInterrupted;
      case Beat::Kind::kPause:
        // A pause that just fits the limit is passed, and a negative limit never times out. With a
        // pause of 50 and a limit of 20, two calls time out, leaving 30 and then 10; the third
        // gets past it.
        if (timeout_ms >= 0 && waited + beat.ms > timeout_ms) {
          beat.ms -= timeout_ms - waited;
          if (++timeouts_ > 100000) {
            if (endless_wait_ != nullptr) endless_wait_();
            std::abort();
          }
          return Got::kTimeout;
        }
        waited += beat.ms;
        ++next_;
        break;
    }
  }
  ended_ = true;
  return Got::kEnd;
}

}  // namespace harness
