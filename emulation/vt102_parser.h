// The VT-102 byte parser: splits the received bytes into control bytes,
// printable bytes and complete escape sequences.  It knows nothing of the
// screen; the emulation (vt102.cpp) acts on what it reports.  VT52 mode is a
// mode of the same machine: only the escape states differ.
#pragma once

#include <cstdint>
#include <string_view>

// What one byte amounted to.
enum class Vt102Event : uint8_t {
  kNone,             // stored in a sequence, or dropped
  kControl,          // NUL, ENQ, BEL to SI: acts at once, also inside a sequence
  kPrint,            // a byte to show
  kEscape,           // ESC and a final byte other than '[' (Sequence() holds it)
  kControlSequence,  // ESC [ parameters final
  kVt52Command,      // VT52: the command byte after ESC (Sequence()[1])
  kVt52Position,     // VT52: ESC Y row column complete
};

class Vt102Parser {
 public:
  // The sequence buffer holds ESC and what follows, NUL-terminated.
  static constexpr int kSequenceSize = 30;
  static constexpr int kMaxNumbers = 16;

  Vt102Event Feed(uint8_t raw);
  // Back to text; the mode (VT100 or VT52) stays.
  void Reset();
  void SetVt52(bool on);
  bool Vt52() const { return vt52_; }
  bool Collecting() const { return state_ != State::kText; }
  // True for the bytes that Feed reports as kPrint while not collecting
  // (and that leave the parser as it is).
  static bool PrintsInText(uint8_t raw) {
    return raw >= 0x20 ? raw != 0x7F : raw != 0x1B && raw != 0 && raw != 5 && (raw < 7 || raw > 15);
  }

  // The sequence just reported (ESC included).
  std::string_view Sequence() const { return std::string_view(sequence_, static_cast<size_t>(length_)); }
  uint8_t Final() const { return length_ > 0 ? static_cast<uint8_t>(sequence_[length_ - 1]) : 0; }
  // The number right after ESC [ (0 when there is none).
  int FirstNumber() const;
  // The number after the last ';', or -1 when the sequence has no ';'.
  int LastNumber() const;
  // The first number and the number after each ';' in turn; returns the count.
  int Numbers(int* out, int max) const;
  // The byte in front of the final when there is more than ESC [ final, else 0.
  uint8_t Selector() const;
  // The two bytes in front of the final, as the text of a mode ("?7", "20").
  std::string_view ModeText() const;

 private:
  // kText: bytes are shown.  kEscape: ESC seen, waiting for what kind of
  // sequence follows.  kControlSequence: after ESC [, collecting up to a
  // final byte 0x40..0x7E.  kOverflow: a sequence too long for the buffer,
  // swallowed up to its final byte and then dropped.  kVt52Escape: VT52 ESC
  // seen, the next byte is the command.  kVt52Row, kVt52Column: the two
  // position bytes of VT52 ESC Y.
  enum class State : uint8_t { kText, kEscape, kControlSequence, kOverflow, kVt52Escape, kVt52Row, kVt52Column };

  bool Store(uint8_t raw);
  Vt102Event FeedEscape(uint8_t raw);
  Vt102Event FeedControlSequence(uint8_t raw);
  Vt102Event FeedOverflow(uint8_t raw);
  Vt102Event FeedVt52(uint8_t raw);

  State state_ = State::kText;
  bool vt52_ = false;
  bool overflowCsi_ = false;  // which final ends the swallowed sequence
  char sequence_[kSequenceSize] = {};
  int length_ = 0;
};

static_assert(Vt102Parser::kSequenceSize >= 8, "room for ESC [ ? n n ; n final");
