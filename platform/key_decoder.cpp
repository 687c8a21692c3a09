// Terminal input decoding into PC key codes, mouse events and the break.
#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace {

using K = PcKeyName;

// The PC keyboard (US layout): every key the program knows, with its code
// unshifted, with Shift, with Ctrl and with Alt (0 where the PC has none).
// Character keys are found by the characters in their codes.
struct PcKeyRow {
  PcKeyName name;
  uint16_t plain, shift, ctrl, alt;
};
// clang-format off
constexpr PcKeyRow kPcKeys[] = {
    {K::Esc, 0x011B, 0x011B, 0x011B, 0x0100},
    {K::Character, 0x0231, 0x0221, 0x0000, 0x7800},  // 1 !
    {K::Character, 0x0332, 0x0340, 0x0300, 0x7900},  // 2 @
    {K::Character, 0x0433, 0x0423, 0x0000, 0x7A00},  // 3 #
    {K::Character, 0x0534, 0x0524, 0x0000, 0x7B00},  // 4 $
    {K::Character, 0x0635, 0x0625, 0x0000, 0x7C00},  // 5 %
    {K::Character, 0x0736, 0x075E, 0x071E, 0x7D00},  // 6 ^
    {K::Character, 0x0837, 0x0826, 0x0000, 0x7E00},  // 7 &
    {K::Character, 0x0938, 0x092A, 0x0000, 0x7F00},  // 8 *
    {K::Character, 0x0A39, 0x0A28, 0x0000, 0x8000},  // 9 (
    {K::Character, 0x0B30, 0x0B29, 0x0000, 0x8100},  // 0 )
    {K::Character, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // - _
    {K::Character, 0x0D3D, 0x0D2B, 0x0000, 0x8300},  // = +
    {K::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {K::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {K::Character, 0x1071, 0x1051, 0x1011, 0x1000},  // q
    {K::Character, 0x1177, 0x1157, 0x1117, 0x1100},  // w
    {K::Character, 0x1265, 0x1245, 0x1205, 0x1200},  // e
    {K::Character, 0x1372, 0x1352, 0x1312, 0x1300},  // r
    {K::Character, 0x1474, 0x1454, 0x1414, 0x1400},  // t
    {K::Character, 0x1579, 0x1559, 0x1519, 0x1500},  // y
    {K::Character, 0x1675, 0x1655, 0x1615, 0x1600},  // u
    {K::Character, 0x1769, 0x1749, 0x1709, 0x1700},  // i
    {K::Character, 0x186F, 0x184F, 0x180F, 0x1800},  // o
    {K::Character, 0x1970, 0x1950, 0x1910, 0x1900},  // p
    {K::Character, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // [ {
    {K::Character, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // ] }
    {K::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {K::Character, 0x1E61, 0x1E41, 0x1E01, 0x1E00},  // a
    {K::Character, 0x1F73, 0x1F53, 0x1F13, 0x1F00},  // s
    {K::Character, 0x2064, 0x2044, 0x2004, 0x2000},  // d
    {K::Character, 0x2166, 0x2146, 0x2106, 0x2100},  // f
    {K::Character, 0x2267, 0x2247, 0x2207, 0x2200},  // g
    {K::Character, 0x2368, 0x2348, 0x2308, 0x2300},  // h
    {K::Character, 0x246A, 0x244A, 0x240A, 0x2400},  // j
    {K::Character, 0x256B, 0x254B, 0x250B, 0x2500},  // k
    {K::Character, 0x266C, 0x264C, 0x260C, 0x2600},  // l
    {K::Character, 0x273B, 0x273A, 0x0000, 0x2700},  // ; :
    {K::Character, 0x2827, 0x2822, 0x0000, 0x2800},  // ' "
    {K::Character, 0x2960, 0x297E, 0x0000, 0x2900},  // ` ~
    {K::Character, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // \ |
    {K::Character, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // z
    {K::Character, 0x2D78, 0x2D58, 0x2D18, 0x2D00},  // x
    {K::Character, 0x2E63, 0x2E43, 0x2E03, 0x2E00},  // c
    {K::Character, 0x2F76, 0x2F56, 0x2F16, 0x2F00},  // v
    {K::Character, 0x3062, 0x3042, 0x3002, 0x3000},  // b
    {K::Character, 0x316E, 0x314E, 0x310E, 0x3100},  // n
    {K::Character, 0x326D, 0x324D, 0x320D, 0x3200},  // m
    {K::Character, 0x332C, 0x333C, 0x0000, 0x3300},  // , <
    {K::Character, 0x342E, 0x343E, 0x0000, 0x3400},  // . >
    {K::Character, 0x352F, 0x353F, 0x0000, 0x3500},  // / ?
    {K::Character, 0x3920, 0x3920, 0x3920, 0x3920},  // space
    {K::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {K::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {K::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {K::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {K::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {K::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {K::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {K::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {K::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {K::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {K::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {K::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {K::Home, 0x4700, 0x4700, 0x7700, 0x9700},
    {K::Up, 0x4800, 0x4800, 0x8D00, 0x9800},
    {K::PgUp, 0x4900, 0x4900, 0x8400, 0x9900},
    {K::Left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {K::Right, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {K::End, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {K::Down, 0x5000, 0x5000, 0x9100, 0xA000},
    {K::PgDn, 0x5100, 0x5100, 0x7600, 0xA100},
    {K::Ins, 0x5200, 0x5200, 0x9200, 0xA200},
    {K::Del, 0x5300, 0x5300, 0x9300, 0xA300},
};
// clang-format on

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;

uint8_t CharOf(uint16_t code) { return static_cast<uint8_t>(code & 0xFF); }

// The row and column of the key a terminal byte types: its unshifted
// character first (so 0x08 is Backspace, not Ctrl-H), then its shifted one,
// then a Ctrl code.  Column 0 plain, 1 shift, 2 ctrl.
const PcKeyRow* FindByteRow(uint8_t byte, int* column) {
  // The terminal's Enter may arrive as LF and its Backspace as DEL.
  if (byte == 0x0A) byte = 0x0D;
  if (byte == 0x7F) byte = 0x08;
  for (const PcKeyRow& row : kPcKeys) {
    if (byte != 0 && CharOf(row.plain) == byte) return *column = 0, &row;
  }
  for (const PcKeyRow& row : kPcKeys) {
    if (byte != 0 && CharOf(row.shift) == byte) return *column = 1, &row;
  }
  for (const PcKeyRow& row : kPcKeys) {
    // NUL is Ctrl-2 (Ctrl-@, Ctrl-Space): the one character key whose Ctrl code carries no character.
    bool nulKey = byte == 0 && row.name == K::Character && row.ctrl != 0 && CharOf(row.ctrl) == 0;
    if (nulKey || (byte != 0 && row.ctrl != 0 && CharOf(row.ctrl) == byte)) return *column = 2, &row;
  }
  return nullptr;
}

const PcKeyRow* FindNamedRow(PcKeyName name) {
  for (const PcKeyRow& row : kPcKeys) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Named keys of the xterm "ESC [ n ~" form.
PcKeyName TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return K::Home;
    case 2:
      return K::Ins;
    case 3:
      return K::Del;
    case 4:
    case 8:
      return K::End;
    case 5:
      return K::PgUp;
    case 6:
      return K::PgDn;
    case 11:
      return K::F1;
    case 12:
      return K::F2;
    case 13:
      return K::F3;
    case 14:
      return K::F4;
    case 15:
      return K::F5;
    case 17:
      return K::F6;
    case 18:
      return K::F7;
    case 19:
      return K::F8;
    case 20:
      return K::F9;
    case 21:
      return K::F10;
    case 23:
      return K::F11;
    case 24:
      return K::F12;
    default:
      return K::Character;  // not a key of ours
  }
}

// Named keys of the "ESC [ X" and "ESC O X" letter forms.
PcKeyName LetterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return K::Up;
    case 'B':
      return K::Down;
    case 'C':
      return K::Right;
    case 'D':
      return K::Left;
    case 'H':
      return K::Home;
    case 'F':
      return K::End;
    case 'P':
      return K::F1;
    case 'Q':
      return K::F2;
    case 'R':
      return K::F3;
    case 'S':
      return K::F4;
    default:
      return K::Character;
  }
}

// The modifier bits of an xterm modifier parameter (1 + bits); 0 when absent.
int ModifierBits(int param) { return param > 1 ? param - 1 : 0; }

// Report button numbers (0 left, 1 middle, 2 right, 3 none) as MouseEvent bits.
constexpr uint16_t kMouseButtonBits[4] = {1, 4, 2, 0};

bool IsUtf8Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

uint16_t PcKeyCode(PcKeyName key, int modifiers) {
  const PcKeyRow* row = FindNamedRow(key);
  if (row == nullptr) return 0;
  uint16_t code = row->plain;
  if (modifiers & (kModAlt | kModMeta)) {
    code = row->alt;
  } else if (modifiers & kModCtrl) {
    code = row->ctrl;
  } else if (modifiers & kModShift) {
    code = row->shift;
  }
  return code != 0 ? code : row->plain;
}

uint16_t PcKeyForByte(uint8_t byte) {
  int column = 0;
  const PcKeyRow* row = FindByteRow(byte, &column);
  if (row == nullptr) return 0;
  return column == 0 ? row->plain : column == 1 ? row->shift : row->ctrl;
}

uint16_t PcAltKeyForByte(uint8_t byte) {
  int column = 0;
  const PcKeyRow* row = FindByteRow(byte, &column);
  return row != nullptr ? row->alt : 0;
}

void KeyDecoder::Reset() {
  state_ = State::Ground;
  altPrefix_ = false;
  seq_.clear();
  utf8Need_ = 0;
  mouseButtons_ = 0;
}

int KeyDecoder::TimeoutMs(uint32_t nowMs) const {
  if (state_ == State::Ground) return -1;
  uint32_t waited = nowMs - lastByteMs_;
  return waited >= kTimeoutMs ? 0 : static_cast<int>(kTimeoutMs - waited);
}

void KeyDecoder::Feed(const uint8_t* bytes, size_t count, uint32_t nowMs, std::vector<DecodedInput>* out) {
  Flush(nowMs, out);
  nowMs_ = nowMs;
  for (size_t i = 0; i < count; ++i) {
    // A byte that cannot continue the current sequence ends it and starts afresh.
    while (!Step(bytes[i], out)) {
    }
  }
  lastByteMs_ = nowMs;
}

void KeyDecoder::Flush(uint32_t nowMs, std::vector<DecodedInput>* out) {
  if (state_ == State::Ground || nowMs - lastByteMs_ < kTimeoutMs) return;
  nowMs_ = nowMs;
  switch (state_) {
    case State::Escape:
      EmitKey(PcKeyCode(K::Esc, 0), out);
      break;
    case State::EscapeEscape:
      EmitKey(PcKeyCode(K::Esc, 0), out);
      EmitKey(PcKeyCode(K::Esc, 0), out);
      break;
    case State::Csi:
      // ESC [ on its own is Alt-[.
      if (seq_.empty() && !altPrefix_) EmitKey(PcAltKeyForByte('['), out);
      break;
    case State::Ss3:
      if (seq_.empty() && !altPrefix_) EmitKey(PcAltKeyForByte('O'), out);
      break;
    case State::Utf8:
      EmitMeta(static_cast<uint8_t>(seq_[0]), out);
      break;
    default:
      break;  // an incomplete sequence is dropped
  }
  state_ = State::Ground;
  altPrefix_ = false;
  seq_.clear();
}

// Takes one byte; false when the byte ends the current sequence unused and
// must be taken again from the ground state.
bool KeyDecoder::Step(uint8_t byte, std::vector<DecodedInput>* out) {
  switch (state_) {
    case State::Ground:
      Ground(byte, out);
      return true;

    case State::Escape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::Csi : State::Ss3;
        seq_.clear();
      } else if (byte == kEsc) {
        state_ = State::EscapeEscape;
      } else if (byte >= 0x80) {
        // Alt with a non-ASCII character: the Esc and the character apart.
        EmitKey(PcKeyCode(K::Esc, 0), out);
        state_ = State::Ground;
        return false;
      } else {
        state_ = State::Ground;
        uint16_t alt = PcAltKeyForByte(byte);
        EmitKey(alt != 0 ? alt : PcKeyForByte(byte), out);
      }
      return true;

    case State::EscapeEscape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::Csi : State::Ss3;
        altPrefix_ = true;
        seq_.clear();
        return true;
      }
      // The first ESC was a key of its own; the second one starts over.
      EmitKey(PcKeyCode(K::Esc, 0), out);
      state_ = State::Escape;
      return false;

    case State::Csi:
      if (byte == '[' && seq_.empty()) {
        state_ = State::LinuxFKey;
      } else if (byte == 'M' && seq_.empty()) {
        state_ = State::X10Mouse;
      } else if (byte >= 0x20 && byte <= 0x3F) {
        seq_.push_back(static_cast<char>(byte));
        if (seq_.size() > kMaxSequence) state_ = State::CsiIgnore;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        DispatchCsi(byte, out);
      } else {
        state_ = State::Ground;  // a control byte breaks the sequence off
        return false;
      }
      if (state_ == State::Ground) altPrefix_ = false, seq_.clear();
      return true;

    case State::CsiIgnore:
      if (byte >= 0x40 && byte <= 0x7E) state_ = State::Ground, seq_.clear(), altPrefix_ = false;
      if (byte < 0x20) {
        state_ = State::Ground;
        return false;
      }
      return true;

    case State::LinuxFKey:
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E') {
        int mods = altPrefix_ ? kModAlt : 0;
        EmitKey(PcKeyCode(static_cast<PcKeyName>(static_cast<int>(K::F1) + (byte - 'A')), mods), out);
      } else if (byte < 0x20) {
        altPrefix_ = false;
        return false;
      }
      altPrefix_ = false;
      return true;

    case State::Ss3:
      if (byte >= 0x30 && byte <= 0x3F) {
        seq_.push_back(static_cast<char>(byte));
        if (seq_.size() > kMaxSequence) state_ = State::CsiIgnore;
        return true;
      }
      if (byte < 0x20) {
        state_ = State::Ground;
        altPrefix_ = false;
        seq_.clear();
        return false;
      }
      DispatchSs3(byte, out);
      state_ = State::Ground;
      altPrefix_ = false;
      seq_.clear();
      return true;

    case State::X10Mouse:
      seq_.push_back(static_cast<char>(byte));
      if (seq_.size() == 3) {
        DispatchX10Mouse(out);
        state_ = State::Ground;
        altPrefix_ = false;
        seq_.clear();
      }
      return true;

    case State::Utf8:
      if (!IsUtf8Continuation(byte)) {
        EmitMeta(static_cast<uint8_t>(seq_[0]), out);
        state_ = State::Ground;
        seq_.clear();
        return false;
      }
      seq_.push_back(static_cast<char>(byte));
      if (--utf8Need_ == 0) {
        auto lead = static_cast<uint8_t>(seq_[0]);
        uint32_t cp = seq_.size() == 2 ? lead & 0x1F : seq_.size() == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t i = 1; i < seq_.size(); ++i) cp = (cp << 6) | (static_cast<uint8_t>(seq_[i]) & 0x3F);
        uint8_t ch = 0;
        // Characters with a display glyph arrive as that byte with no scan code.
        if (cp >= 0x80 && UnicodeToCp437(cp, &ch)) EmitKey(ch, out);
        state_ = State::Ground;
        seq_.clear();
      }
      return true;
  }
  return true;
}

void KeyDecoder::Ground(uint8_t byte, std::vector<DecodedInput>* out) {
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte == kCtrlC) {
    DecodedInput in;
    in.kind = DecodedInput::Kind::Break;
    out->push_back(in);
  } else if (byte < 0x80) {
    EmitKey(PcKeyForByte(byte), out);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::Utf8;
    seq_.assign(1, static_cast<char>(byte));
    utf8Need_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
  } else {
    EmitMeta(byte, out);
  }
}

void KeyDecoder::DispatchCsi(uint8_t final, std::vector<DecodedInput>* out) {
  state_ = State::Ground;
  if (!seq_.empty() && seq_[0] == '<') {
    if (final == 'M' || final == 'm') SgrMouse(final == 'm', out);
    return;
  }
  if (!seq_.empty() && (seq_[0] < '0' || seq_[0] > ';')) return;  // other private sequences are not keys
  std::vector<int> p = Params();
  int first = p.empty() ? 0 : p[0];
  int mods = ModifierBits(p.size() > 1 ? p[1] : 0) | (altPrefix_ ? kModAlt : 0);
  switch (final) {
    case '~':  // ESC [ n ; m ~  editing keys and F-keys
      if (PcKeyName k = TildeKey(first); k != K::Character) EmitKey(PcKeyCode(k, mods), out);
      return;
    case '^':  // rxvt: the same keys with Ctrl, with Shift, with both
    case '$':
    case '@':
      mods |= final == '^' ? kModCtrl : final == '$' ? kModShift : kModCtrl | kModShift;
      if (PcKeyName k = TildeKey(first); k != K::Character) EmitKey(PcKeyCode(k, mods), out);
      return;
    case 'Z':  // back-tab
      EmitKey(PcKeyCode(K::Tab, kModShift), out);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt shifted arrows
      EmitKey(PcKeyCode(LetterKey(static_cast<uint8_t>(final - 0x20)), mods | kModShift), out);
      return;
    default:
      if (PcKeyName k = LetterKey(final); k != K::Character) EmitKey(PcKeyCode(k, mods), out);
      return;
  }
}

void KeyDecoder::DispatchSs3(uint8_t final, std::vector<DecodedInput>* out) {
  // Some terminals put the modifier between O and the letter: ESC O 5 P.
  std::vector<int> p = Params();
  int mods = (p.empty() ? 0 : ModifierBits(p.back())) | (altPrefix_ ? kModAlt : 0);
  if (final == 'M') {  // keypad Enter
    EmitKey(PcKeyCode(K::Enter, mods), out);
  } else if (final >= 'a' && final <= 'd') {  // rxvt Ctrl arrows
    EmitKey(PcKeyCode(LetterKey(static_cast<uint8_t>(final - 0x20)), mods | kModCtrl), out);
  } else if (PcKeyName k = LetterKey(final); k != K::Character) {
    EmitKey(PcKeyCode(k, mods), out);
  }
}

std::vector<int> KeyDecoder::Params() const {
  std::vector<int> params;
  int value = 0;
  bool any = false;
  for (char c : seq_) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      params.push_back(value);
      value = 0;
      any = true;
    }
  }
  if (any) params.push_back(value);
  return params;
}

void KeyDecoder::SgrMouse(bool release, std::vector<DecodedInput>* out) {
  std::vector<int> p = Params();
  if (p.size() < 3) return;
  MouseReport(p[0], release, p[1] - 1, p[2] - 1, out);
}

void KeyDecoder::DispatchX10Mouse(std::vector<DecodedInput>* out) {
  int code = static_cast<uint8_t>(seq_[0]) - 32;
  int column = static_cast<uint8_t>(seq_[1]) - 33;
  int row = static_cast<uint8_t>(seq_[2]) - 33;
  // This form reports any release as button 3 without saying which.
  if ((code & 3) == 3) code |= 32;  // so report it as motion with nothing held
  MouseReport(code, false, column, row, out);
}

// code: low bits the button (0 left, 1 middle, 2 right, 3 none), 32 motion,
// 64 wheel; the modifier bits 4/8/16 do not matter here.
void KeyDecoder::MouseReport(int code, bool release, int column, int row, std::vector<DecodedInput>* out) {
  if (code < 0 || (code & 64) || column < 0 || row < 0) return;  // wheel and garbage
  uint16_t bit = kMouseButtonBits[code & 3];
  if (code & 32) {
    mouseButtons_ = bit == 0 ? 0 : mouseButtons_ | bit;  // motion: held buttons as reported
  } else if (release) {
    mouseButtons_ &= static_cast<uint16_t>(~bit);
  } else {
    mouseButtons_ |= bit;
  }
  DecodedInput in;
  in.kind = DecodedInput::Kind::Mouse;
  in.mouse.buttons = mouseButtons_;
  in.mouse.column = static_cast<int16_t>(column);
  in.mouse.row = static_cast<int16_t>(row);
  in.mouse.timeMs = nowMs_;
  out->push_back(in);
}

void KeyDecoder::EmitKey(uint16_t code, std::vector<DecodedInput>* out) {
  if (code == 0) return;
  DecodedInput in;
  in.key = code;
  out->push_back(in);
}

// A byte with the high bit set that is not UTF-8: the 8-bit form of Alt.
void KeyDecoder::EmitMeta(uint8_t lead, std::vector<DecodedInput>* out) {
  uint8_t base = lead & 0x7F;
  if (base >= 0x20 && base < 0x7F) EmitKey(PcAltKeyForByte(base), out);
}
