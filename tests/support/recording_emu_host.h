// An emulation host that records what the emulation asks of it (replies,
// key codes, bells) instead of sending or sounding anything, so a test reads
// the requests directly.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "emulation/emu_host.h"

class RecordingEmuHost : public EmuHost {
 public:
  struct Sent {
    std::string bytes;
    int pacingMs;
    bool operator==(const Sent&) const = default;
    friend void PrintTo(const Sent& s, std::ostream* os) {
      *os << "{\"";
      for (unsigned char c : s.bytes) {
        if (c < 0x20 || c >= 0x7F)
          *os << "\\x" << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
        else
          *os << c;
      }
      *os << "\", " << s.pacingMs << " ms}";
    }
  };

  void Reply(const std::string& text, int pacingMs) override { replies.push_back({text, pacingMs}); }
  void SendKey(const std::string& bytes, int pacingMs) override { keys.push_back({bytes, pacingMs}); }
  void Bell(int pauseMs) override { bells.push_back(pauseMs); }

  // Every reply's text, run together in order.
  std::string ReplyText() const { return Joined(replies); }
  // Every key's codes, run together in order.
  std::string KeyText() const { return Joined(keys); }
  void Clear() {
    replies.clear();
    keys.clear();
    bells.clear();
  }

  std::vector<Sent> replies;
  std::vector<Sent> keys;
  std::vector<int> bells;  // the pause asked for with each bell

 private:
  static std::string Joined(const std::vector<Sent>& sent) {
    std::string out;
    for (const Sent& s : sent) out += s.bytes;
    return out;
  }
};
