// Terminal input decoding: raw bytes from the terminal (xterm and Linux
// console key sequences, ESC-prefixed and 8-bit Alt keys, UTF-8 text, SGR
// mouse reports) become the PC key codes used throughout the program
// (scan code << 8 | character), mouse events and the Ctrl-C break.  Pure
// logic: the caller supplies the bytes and the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mouse.h"

// The keys that are not characters, plus the character keys that have
// names of their own on the terminal side.
// clang-format off
enum class PcKeyName : uint8_t {
  Character,  // a key known by the character it types
  Esc, Backspace, Tab, Enter,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
};
// clang-format on

// Modifier bits as the terminal reports them (its parameter minus one).
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;
constexpr int kModMeta = 8;  // counted as Alt

// The PC key code of a named key with modifiers (Alt wins over Ctrl, Ctrl
// over Shift, as on the PC keyboard); the unmodified code when the
// combination has none.
uint16_t PcKeyCode(PcKeyName key, int modifiers);
// The PC key code a terminal byte (below 0x80) types; 0 when none.
uint16_t PcKeyForByte(uint8_t byte);
// The Alt form of the key a terminal byte types; 0 when none.
uint16_t PcAltKeyForByte(uint8_t byte);

struct DecodedInput {
  enum class Kind : uint8_t { Key, Mouse, Break };
  Kind kind = Kind::Key;
  uint16_t key = 0;
  MouseEvent mouse = {};
};

class KeyDecoder {
 public:
  // How long an incomplete sequence (a lone ESC above all) may wait for its
  // next byte before it counts as typed on its own.
  static constexpr uint32_t kTimeoutMs = 50;

  // Decodes bytes received at nowMs, appending what they complete to out.
  void Feed(const uint8_t* bytes, size_t count, uint32_t nowMs, std::vector<DecodedInput>* out);
  // Completes a sequence that has waited kTimeoutMs without its next byte.
  void Flush(uint32_t nowMs, std::vector<DecodedInput>* out);
  // Milliseconds until Flush has work to do; -1 when nothing is waiting.
  int TimeoutMs(uint32_t nowMs) const;
  void Reset();

 private:
  // Each state names what the decoder has seen and what it accepts next.
  enum class State : uint8_t {
    Ground,        // any byte
    Escape,        // after ESC: '[' or 'O' start a sequence, anything else is Alt+key
    EscapeEscape,  // after ESC ESC: a sequence with Alt added, else Esc and Alt+key
    Csi,           // after ESC [: parameters, intermediates, final byte
    CsiIgnore,     // an over-long sequence: skipped up to its final byte
    LinuxFKey,     // after ESC [ [: a Linux console F1-F5 letter
    Ss3,           // after ESC O: modifier digits, final byte
    X10Mouse,      // after ESC [ M: three raw report bytes
    Utf8,          // inside a UTF-8 character
  };
  static constexpr size_t kMaxSequence = 32;

  bool Step(uint8_t byte, std::vector<DecodedInput>* out);
  void Ground(uint8_t byte, std::vector<DecodedInput>* out);
  void DispatchCsi(uint8_t final, std::vector<DecodedInput>* out);
  void DispatchSs3(uint8_t final, std::vector<DecodedInput>* out);
  void DispatchX10Mouse(std::vector<DecodedInput>* out);
  void SgrMouse(bool release, std::vector<DecodedInput>* out);
  void MouseReport(int code, bool release, int column, int row, std::vector<DecodedInput>* out);
  void EmitKey(uint16_t code, std::vector<DecodedInput>* out);
  void EmitMeta(uint8_t lead, std::vector<DecodedInput>* out);
  // The numeric parameters of the sequence collected so far (missing ones 0).
  std::vector<int> Params() const;

  State state_ = State::Ground;
  bool altPrefix_ = false;  // the sequence came after ESC ESC
  std::string seq_;         // parameter and intermediate bytes, or report / UTF-8 bytes
  size_t utf8Need_ = 0;     // continuation bytes still to come
  uint32_t lastByteMs_ = 0;
  uint32_t nowMs_ = 0;
  uint16_t mouseButtons_ = 0;  // buttons held, as reported so far
};
