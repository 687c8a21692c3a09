// The VT-102 byte parser: states, the bounded sequence buffer and the
// reading of numbers out of a finished control sequence.
#include "emulation/vt102_parser.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
constexpr int kNumberLimit = 9999;  // larger numbers saturate

// Control bytes that act at once in every state and are never stored.
bool IsActingControl(uint8_t raw) { return raw == 0 || raw == 5 || (raw >= 7 && raw <= 15); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits starting at text[pos], saturating; 0 when there are none.
int ReadNumber(std::string_view text, size_t pos) {
  int value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > kNumberLimit) value = kNumberLimit;
  }
  return value;
}

}  // namespace

void Vt102Parser::Reset() {
  state_ = State::kText;
  length_ = 0;
  sequence_[0] = '\0';
}

void Vt102Parser::SetVt52(bool on) {
  vt52_ = on;
  Reset();
}

bool Vt102Parser::Store(uint8_t raw) {
  if (length_ >= kSequenceSize - 1) return false;
  sequence_[length_++] = static_cast<char>(raw);
  sequence_[length_] = '\0';
  return true;
}

Vt102Event Vt102Parser::Feed(uint8_t raw) {
  if (IsActingControl(raw)) return Vt102Event::kControl;
  // DEL is ignored everywhere: not shown, not stored, no sequence ends.
  if (raw == kDel) return Vt102Event::kNone;
  // An ESC inside a sequence abandons it and starts a new one.
  if (raw == kEsc && state_ != State::kVt52Row && state_ != State::kVt52Column) {
    length_ = 0;
    Store(raw);
    state_ = vt52_ ? State::kVt52Escape : State::kEscape;
    return Vt102Event::kNone;
  }
  switch (state_) {
    case State::kText:
      return Vt102Event::kPrint;
    case State::kEscape:
      return FeedEscape(raw);
    case State::kControlSequence:
      return FeedControlSequence(raw);
    case State::kOverflow:
      return FeedOverflow(raw);
    case State::kVt52Escape:
    case State::kVt52Row:
    case State::kVt52Column:
      return FeedVt52(raw);
  }
  return Vt102Event::kNone;
}

// After ESC: '[' as the second byte opens a control sequence; any byte
// 0x30..0x7E ends the sequence; others (intermediates like '(' and '#') are
// collected.
Vt102Event Vt102Parser::FeedEscape(uint8_t raw) {
  if (!Store(raw)) {
    overflowCsi_ = false;
    state_ = State::kOverflow;
    return FeedOverflow(raw);
  }
  if (length_ == 2 && raw == '[') {
    state_ = State::kControlSequence;
    return Vt102Event::kNone;
  }
  if (raw >= 0x30 && raw <= 0x7E) {
    state_ = State::kText;
    return Vt102Event::kEscape;
  }
  return Vt102Event::kNone;
}

// After ESC [: parameters and intermediates up to a final byte 0x40..0x7E.
Vt102Event Vt102Parser::FeedControlSequence(uint8_t raw) {
  if (!Store(raw)) {
    overflowCsi_ = true;
    state_ = State::kOverflow;
    return FeedOverflow(raw);
  }
  if (raw >= 0x40 && raw <= 0x7E) {
    state_ = State::kText;
    return Vt102Event::kControlSequence;
  }
  return Vt102Event::kNone;
}

// A sequence longer than the buffer: nothing more is stored and nothing is
// done when its final byte arrives.
Vt102Event Vt102Parser::FeedOverflow(uint8_t raw) {
  uint8_t lowest = overflowCsi_ ? 0x40 : 0x30;
  if (raw >= lowest && raw <= 0x7E) Reset();
  return Vt102Event::kNone;
}

// VT52: ESC command, or ESC Y row column.
Vt102Event Vt102Parser::FeedVt52(uint8_t raw) {
  Store(raw);
  switch (state_) {
    case State::kVt52Escape:
      if (raw == 'Y') {
        state_ = State::kVt52Row;
        return Vt102Event::kNone;
      }
      state_ = State::kText;
      return Vt102Event::kVt52Command;
    case State::kVt52Row:
      state_ = State::kVt52Column;
      return Vt102Event::kNone;
    default:
      state_ = State::kText;
      return Vt102Event::kVt52Position;
  }
}

int Vt102Parser::FirstNumber() const { return ReadNumber(Sequence(), 2); }

int Vt102Parser::LastNumber() const {
  size_t semicolon = Sequence().rfind(';');
  return semicolon == std::string_view::npos ? -1 : ReadNumber(Sequence(), semicolon + 1);
}

int Vt102Parser::Numbers(int* out, int max) const {
  std::string_view s = Sequence();
  int count = 0;
  if (max <= 0) return 0;
  out[count++] = ReadNumber(s, 2);
  for (size_t i = 2; i < s.size() && count < max; ++i)
    if (s[i] == ';') out[count++] = ReadNumber(s, i + 1);
  return count;
}

uint8_t Vt102Parser::Selector() const { return length_ > 3 ? static_cast<uint8_t>(sequence_[length_ - 2]) : 0; }

std::string_view Vt102Parser::ModeText() const {
  if (length_ < 3) return {};
  return Sequence().substr(static_cast<size_t>(length_ - 3), 2);
}
