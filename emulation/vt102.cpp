// The VT-102 emulation's operations: what each control byte and escape
// sequence does to the virtual screen and the line builder, the replies to
// the host, and the key encoder.  The bytes are split by Vt102Parser.
#include "emulation/vt102.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "capture/line_builder.h"
#include "emulation/emu_host.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

Vt102State gVt102;

namespace {

Vt102State& st = gVt102;
Vt102Settings& cfg = gVt102Settings;

constexpr uint8_t kEsc = 0x1B;
constexpr int kScreenRegionRows = 24;  // the rows of a screen without a region
constexpr int kReportPacingMs = 10;

// Code page 437 bytes shown for 0x5F..0x7E in the line-drawing set.  The
// blank and the CR and LF symbols (0x5F, 0x64, 0x65) have no glyph here:
// they show as a blank cell, so the rest of the line keeps its columns.
constexpr uint8_t kLineDrawing[32] = {0x20, 0x04, 0xB1, 0x09, 0x0C, 0x20, 0x20, 0xF8, 0xF1, 0x20, 0x0B,
                                      0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3,
                                      0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xD8, 0x9C, 0xFA};

// Colour numbers of SGR 30..37 and 40..47 in the screen's colour order.
constexpr int kSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ---- Small screen and line builder steps --------------------------------

void PutByte(uint8_t b) { VsPutBytes(&b, 1); }

// Cursor to (column, row) in the screen's current addressing; the line
// builder follows to the cursor column.
void MoveAndFollow(int column, int row) {
  VsGotoXY(column, row);
  LbBack(VsWhereX() - 1);
}

// A row's worth of spaces for the erasing runs.
struct SpaceRow {
  uint8_t bytes[kVt102Columns];
  SpaceRow() { std::memset(bytes, ' ', sizeof bytes); }
};
const SpaceRow kSpaces;

// Spaces from the cursor to column 80, never wrapping (one run: the cursor
// ends after column 80 without wrapping).
void SpacesToLineEnd() {
  int column = VsWhereX();
  if (column <= kVt102Columns) VsPutBytes(kSpaces.bytes, kVt102Columns - column + 1);
}

void SpacesFromLineStart(int throughColumn) {
  VsGotoXY(1, VsWhereY());
  int count = std::min(throughColumn, kVt102Columns);
  if (count > 0) VsPutBytes(kSpaces.bytes, count);
}

// Runs work with every row of the terminal area reachable (the region and
// origin mode set aside), given the cursor's absolute row; the cursor and the
// region are put back afterwards.
template <class Work>
void WithWholeScreen(Work work) {
  const VirtualScreen& vs = gVirtualScreen;
  int top = vs.regionTop, bottom = vs.regionBottom, origin = vs.originMode;
  int column = vs.column, row = vs.row;
  VsSetRegion(1, vs.rows, 0);
  work(row);
  VsGotoXY(column, row);
  VsSetRegion(top, bottom, origin);
}

// ---- Settings applied to the screen --------------------------------------

void ApplyAttribute() {
  int fg = st.foreground, bg = st.background;
  if (st.bold) {
    fg = cfg.boldFg;
    bg = cfg.boldBg;
  }
  if (st.blink) fg += 16;
  VsSetForeground(fg);
  VsSetBackground(bg);
}

// One SGR parameter.
void Rendition(int p) {
  if (p == 0) {
    st.bold = st.blink = false;
    st.foreground = cfg.normalFg;
    st.background = cfg.normalBg;
  } else if (p == 1) {
    st.bold = true;
  } else if (p == 4) {
    st.foreground = cfg.underlineFg;
    st.background = cfg.underlineBg;
  } else if (p == 5) {
    st.blink = true;
  } else if (p == 7) {
    st.bold = st.blink = false;
    st.foreground = cfg.reverseFg;
    st.background = cfg.reverseBg;
  } else if (p >= 30 && p <= 37) {
    st.foreground = kSgrColour[p - 30];
  } else if (p >= 40 && p <= 47) {
    st.background = kSgrColour[p - 40];
  }
  ApplyAttribute();
}

// The region for the screen: the one set, else the whole terminal area.
void ApplyRegion() {
  if (st.regionTop > 0)
    VsSetRegion(st.regionTop, st.regionBottom, st.originMode);
  else
    VsSetRegion(1, gVirtualScreen.rows, st.originMode);
}

// Reports and the answerback go out paced by the host while the screen goes
// on.
void SendReport(const char* text) { EmuCurrentHost().Reply(text, kReportPacingMs); }

// Key sequences: byte by byte with the command pacing after each.
void SendKeyBytes(const char* bytes) { EmuCurrentHost().SendKey(bytes, cfg.commandPacing); }

// ---- Control bytes --------------------------------------------------------

void HorizontalTab() {
  for (int index = VsWhereX(); index < kVt102Columns; ++index) {
    if (cfg.tabStops[index]) {
      VsGotoXY(index + 1, VsWhereY());
      LbSetColumn(index);
      return;
    }
  }
}

void Control(uint8_t raw) {
  switch (raw) {
    case 5:
      if (cfg.answerbackOn) SendReport(cfg.answerback);
      break;
    case 7:
      EmuBell();
      break;
    case 8:
      EmuBackspace();
      break;
    case 9:
      HorizontalTab();
      break;
    case 10:
    case 11:
    case 12:
      LbEndLine();
      LbCarriageReturn();
      if (st.newlineMode) PutByte('\r');
      PutByte('\n');
      break;
    case 13:
      LbCarriageReturn();
      PutByte('\r');
      break;
    case 14:
      st.activeSet = 1;
      break;
    case 15:
      st.activeSet = 0;
      break;
    default:
      break;  // NUL
  }
}

void Print(uint8_t ch) {
  bool drawing = st.parser.Vt52() ? st.vt52Graphics : (st.activeSet ? st.g1 : st.g0) == 1;
  uint8_t shown = drawing ? Vt102LineDrawing(ch) : ch;
  if (st.insertMode) VsInsertChars(1);
  PutByte(shown);
  LbPutChar(shown);
}

// ---- Sequences shared by both modes ---------------------------------------

void ReverseIndex() {
  LbClear();
  int column = VsWhereX(), row = VsWhereY();
  int scrollAt = st.regionTop < 0 ? 1 : (st.originMode ? 1 : st.regionTop);
  if (row != scrollAt) {
    VsGotoXY(column, row - 1);
  } else if (st.regionTop < 0) {
    VsScrollDown(1, std::min(kScreenRegionRows, gVirtualScreen.rows), 1);
  } else {
    VsScrollDown(st.regionTop, st.regionBottom, 1);
  }
}

// Erase in display: 0 cursor to end, 1 start to cursor.
void EraseDisplay(int selector) {
  WithWholeScreen([selector](int row) {
    int rows = gVirtualScreen.rows;
    if (selector == 0) {
      SpacesToLineEnd();
      for (int r = row + 1; r <= rows; ++r) {
        VsGotoXY(1, r);
        SpacesToLineEnd();
      }
    } else {
      int column = VsWhereX();
      for (int r = 1; r < row; ++r) {
        VsGotoXY(1, r);
        SpacesToLineEnd();
      }
      VsGotoXY(1, row);
      SpacesFromLineStart(column);
    }
  });
}

void EraseLine(int selector) {
  int column = VsWhereX(), row = VsWhereY();
  if (selector == 0) {
    SpacesToLineEnd();
  } else if (selector == 1) {
    SpacesFromLineStart(column);
  } else {
    LbClear();
    SpacesFromLineStart(kVt102Columns);
  }
  VsGotoXY(column, row);
}

// ---- ESC sequences (not ESC [) --------------------------------------------

void FullReset() {
  VsFlush();
  Rendition(0);
  VsClear();
  st.regionTop = st.regionBottom = -1;
  st.originMode = false;
  ApplyRegion();
  Vt102StandardTabs(&cfg, false);
  LbEndLine();
}

void SaveCursor() {
  st.saved = {VsGetAttribute(), VsWhereX(), VsWhereY(), st.activeSet, st.g0, st.g1, st.originMode, st.autoWrap};
}

void RestoreCursor() {
  LbClear();
  const Vt102SavedCursor& s = st.saved;
  VsSetAttribute(s.attribute);
  st.activeSet = s.activeSet;
  st.g0 = s.g0;
  st.g1 = s.g1;
  st.originMode = s.originMode;
  st.autoWrap = s.autoWrap;
  Vt102ApplyWrap();
  ApplyRegion();
  VsGotoXY(s.column, s.row);
}

void ScreenAlignment() {
  for (int row = 0; row <= kScreenRegionRows; ++row) {
    VsGotoXY(1, row);
    for (int c = 0; c < kVt102Columns; ++c) PutByte('E');
  }
}

void EscapeSequence(std::string_view seq) {
  if (seq.size() == 2) {
    switch (seq[1]) {
      case 'c':
        FullReset();
        break;
      case 'M':
        ReverseIndex();
        break;
      case 'D':
        LbEndLine();
        LbBack(VsWhereX() - 1);
        PutByte('\n');
        break;
      case 'E':
        LbEndLine();
        PutByte('\n');
        PutByte('\r');
        break;
      case 'H':
        if (VsWhereX() <= kVt102Columns) cfg.tabStops[VsWhereX() - 1] = 1;
        break;
      case '7':
        SaveCursor();
        break;
      case '8':
        RestoreCursor();
        break;
      default:
        break;
    }
  } else if (seq == "\x1B#8") {
    ScreenAlignment();
  } else if (seq.size() == 3 && (seq[1] == '(' || seq[1] == ')') && (seq[2] == 'B' || seq[2] == '0')) {
    uint8_t set = seq[2] == '0' ? 1 : 0;
    (seq[1] == '(' ? st.g0 : st.g1) = set;
  }
}

// ---- Control sequences (ESC [ ... final) ----------------------------------

void CursorVertical(int delta) {
  LbEndLine();
  VsGotoXY(VsWhereX(), VsWhereY() + delta);
  LbClear();
  LbBack(VsWhereX() - 1);
}

void SetMode(const Vt102Parser& p, bool on) {
  std::string_view mode = p.ModeText();
  // Insert mode is the mode number 4 (also written ?4); a longer number that
  // ends in 4, such as the bracketed paste mode ?2004 that shells set at every
  // prompt, is another mode.
  if (mode.size() == 2 && mode[1] == '4' && !(mode[0] >= '0' && mode[0] <= '9')) {
    st.insertMode = on;
    return;
  }
  if (mode == "?7") {
    st.autoWrap = on;
    Vt102ApplyWrap();
  } else if (mode == "?5") {
    VsSetForeground(on ? cfg.reverseFg : cfg.normalFg);
    VsSetBackground(on ? cfg.reverseBg : cfg.normalBg);
  } else if (mode == "?6") {
    st.originMode = on;
    if (st.regionTop > 0) VsSetRegion(st.regionTop, st.regionBottom, st.originMode);
    VsGotoXY(1, 1);
  } else if (mode == "?3") {
    // 132 or 80 columns: the screen stays 80 columns wide, but the switch
    // clears it and homes the cursor as it does on the terminal.
    LbEndLine();
    VsClear();
    VsGotoXY(1, 1);
  } else if (mode == "20") {
    st.newlineMode = on;
  } else if (mode == "?2" && !on) {
    st.parser.SetVt52(true);
    st.vt52Keypad = false;
    st.vt52Graphics = false;
  }
}

// Set top and bottom margins.  A missing or 0 bottom is the screen's last
// row; without any number the region goes and the whole screen scrolls.
void SetRegion(const Vt102Parser& p) {
  int top = std::max(p.FirstNumber(), 1);
  int bottom = std::max(p.LastNumber(), 0);
  if (top == 1 && bottom == 0) {
    st.regionTop = st.regionBottom = -1;
    ApplyRegion();
    VsGotoXY(1, 1);
    return;
  }
  if (bottom == 0) bottom = kScreenRegionRows;
  bottom = std::min(bottom, gVirtualScreen.rows);
  if (bottom <= top) return;
  st.regionTop = top;
  st.regionBottom = bottom;
  VsSetRegion(top, bottom, st.originMode);
  VsGotoXY(1, 1);
}

// The selector of J and K: the byte in front of the final, '1' or '2';
// anything else (none, '0', '3', ...) erases from the cursor to the end.
int EraseSelector(uint8_t selector) { return selector == '1' ? 1 : selector == '2' ? 2 : 0; }

void ControlSequence(const Vt102Parser& p) {
  int n = p.FirstNumber();
  int count = std::max(n, 1);
  uint8_t selector = p.Selector();
  char reply[32];
  switch (p.Final()) {
    case 'A':  // cursor up
      CursorVertical(-count);
      break;
    case 'B':  // cursor down
      CursorVertical(count);
      break;
    case 'C':  // cursor forward
      MoveAndFollow(VsWhereX() + count, VsWhereY());
      break;
    case 'D':  // cursor backward
      MoveAndFollow(VsWhereX() - count, VsWhereY());
      break;
    case 'H':  // cursor position
    case 'f': {
      int column = std::max(p.LastNumber(), 1);
      VsGotoXY(column, count);
      LbClear();
      LbBack(VsWhereX() - 1);
      break;
    }
    case 'J':  // erase in display
      if (EraseSelector(selector) == 2) {
        LbEndLine();
        VsClear();
      } else {
        EraseDisplay(EraseSelector(selector));
      }
      break;
    case 'K':  // erase in line
      EraseLine(EraseSelector(selector));
      break;
    case 'L':
      VsInsertLines(count);
      break;
    case 'M':
      VsDeleteLines(count);
      break;
    case 'P':
      VsDeleteChars(count);
      break;
    case '@':
      VsInsertChars(count);
      break;
    case 'c':  // device attributes: a VT100 with the advanced video option
      std::snprintf(reply, sizeof reply, "%c[?1;2c", kEsc);
      SendReport(reply);
      break;
    case 'g':  // tab clear
      if (selector == '0' && VsWhereX() <= kVt102Columns) cfg.tabStops[VsWhereX() - 1] = 0;
      if (selector == '3') std::memset(cfg.tabStops, 0, sizeof cfg.tabStops);
      break;
    case 'h':
      SetMode(p, true);
      break;
    case 'l':
      SetMode(p, false);
      break;
    case 'm': {
      int numbers[Vt102Parser::kMaxNumbers];
      int k = p.Numbers(numbers, Vt102Parser::kMaxNumbers);
      for (int i = 0; i < k; ++i) Rendition(numbers[i]);
      break;
    }
    case 'n':  // device status report
      if (selector == '6') {
        std::snprintf(reply, sizeof reply, "%c%c%d;%dR", kEsc, '[', VsWhereY(),
                      std::min<int>(VsWhereX(), kVt102Columns));
        SendReport(reply);
      } else if (selector == '5') {
        std::snprintf(reply, sizeof reply, "%c[0n", kEsc);
        SendReport(reply);
      }
      break;
    case 'r':
      SetRegion(p);
      break;
    case 's':
      st.savedColumn = VsWhereX();
      st.savedRow = VsWhereY();
      break;
    case 'u':
      VsGotoXY(st.savedColumn, st.savedRow);
      LbClear();
      LbBack(VsWhereX() - 1);
      break;
    default:
      break;
  }
}

// ---- VT52 mode ------------------------------------------------------------

void Vt52Command(uint8_t command) {
  int column = VsWhereX(), row = VsWhereY();
  char reply[4];
  switch (command) {
    case '<':
      st.parser.SetVt52(false);
      break;
    case 'A':
    case 'B':
      LbClear();
      VsGotoXY(column, row + (command == 'A' ? -1 : 1));
      break;
    case 'C':
    case 'D':
      MoveAndFollow(column + (command == 'C' ? 1 : -1), row);
      break;
    case 'F':
    case 'G':
      st.vt52Graphics = command == 'F';
      break;
    case 'H':
      VsGotoXY(1, 1);
      LbEndLine();
      break;
    case 'I':
      ReverseIndex();
      break;
    case 'J':
      EraseDisplay(0);
      break;
    case 'K':
      EraseLine(0);
      break;
    case 'Z':
      std::snprintf(reply, sizeof reply, "%c/Z", kEsc);
      SendReport(reply);
      break;
    case '=':
    case '>':
      st.vt52Keypad = command == '=';
      break;
    default:
      break;
  }
}

// ---- The operations -------------------------------------------------------

int32_t Vt102Init() {
  st = Vt102State{};
  ApplyRegion();  // no region: the screen scrolls whole again
  if (Vt102SettingsLoad(&cfg)) {
    st.autoWrap = cfg.scrollEndOfLine;
    Vt102ApplyWrap();
    Rendition(0);
  } else {
    // Without the file the screen keeps the wrap it has.
    Vt102SetDefaults(&cfg);
    st.autoWrap = static_cast<int16_t>(gVirtualScreen.autoWrap);
  }
  return 0;
}

int32_t Vt102Done() {
  // The next emulation finds the whole screen scrolling, without origin mode.
  VsSetRegion(1, gVirtualScreen.rows, 0);
  return Vt102SettingsSave(cfg) ? 0 : 1;
}

int32_t Vt102Receive(uint8_t raw, uint8_t ch) {
  Vt102Parser& p = st.parser;
  switch (p.Feed(raw)) {
    case Vt102Event::kControl:
      Control(raw);
      break;
    case Vt102Event::kPrint:
      Print(ch);
      break;
    case Vt102Event::kEscape:
      EscapeSequence(p.Sequence());
      break;
    case Vt102Event::kControlSequence:
      ControlSequence(p);
      break;
    case Vt102Event::kVt52Command:
      Vt52Command(static_cast<uint8_t>(p.Sequence()[1]));
      break;
    case Vt102Event::kVt52Position:
      VsGotoXY(static_cast<uint8_t>(p.Sequence()[3]) - 31, static_cast<uint8_t>(p.Sequence()[2]) - 31);
      break;
    case Vt102Event::kNone:
      break;
  }
  return 1;
}

// Runs of printable bytes in plain text (no sequence under way, the ASCII
// set, no insert mode) go to the screen and the line builder at once; every
// other byte takes the way of Vt102Receive.  A shown byte that the screen
// reads as BS, LF or CR ends a run, as it moves the cursor.
void Vt102ReceiveBlock(const uint8_t* raw, const uint8_t* shown, size_t count) {
  Vt102Parser& p = st.parser;
  size_t i = 0;
  while (i < count) {
    if (!p.Collecting() && !st.insertMode) {
      bool drawing = p.Vt52() ? st.vt52Graphics : (st.activeSet ? st.g1 : st.g0) == 1;
      if (!drawing) {
        size_t end = i;
        while (end < count && Vt102Parser::PrintsInText(raw[end]) && shown[end] != 8 && shown[end] != 10 &&
               shown[end] != 13)
          ++end;
        if (end > i) {
          for (size_t at = i; at < end;) {
            size_t n = std::min<size_t>(end - at, 1 << 16);
            VsPutBytes(shown + at, static_cast<int>(n));
            at += n;
          }
          LbPutChars(shown + i, end - i);
          i = end;
          continue;
        }
      }
    }
    Vt102Receive(raw[i], shown[i]);
    ++i;
  }
}

// Key codes (scan code * 256 + character).

// The keypad keys with Num Lock on and the letters of their application codes.
struct KeypadKey {
  uint16_t key;
  char letter;
};
constexpr KeypadKey kKeypad[] = {{0x372A, 'l'}, {0x4737, 'w'}, {0x4838, 'x'}, {0x4939, 'y'}, {0x4A2D, 'm'},
                                 {0x4B34, 't'}, {0x4C35, 'u'}, {0x4D36, 'v'}, {0x4E2B, 'M'}, {0x4F31, 'q'},
                                 {0x5032, 'r'}, {0x5133, 's'}, {0x5230, 'p'}, {0x532E, 'n'}};

char KeypadLetter(uint16_t key) {
  for (const KeypadKey& k : kKeypad)
    if (k.key == key) return k.letter;
  return 0;
}

// The index 0..3 of an arrow key in the order Up, Down, Right, Left, or -1.
int ArrowIndex(uint16_t key) {
  const uint16_t arrows[4] = {kKeyUp, kKeyDown, kKeyRight, kKeyLeft};
  for (int i = 0; i < 4; ++i)
    if (arrows[i] == key) return i;
  return -1;
}

uint16_t Vt102Key(uint16_t key) {
  char out[8] = {};
  int arrow = ArrowIndex(key);
  char keypad = KeypadLetter(key);
  if (key == kKeyEnter && st.newlineMode) {
    SendKeyBytes("\r\n");
    return 0;
  }
  if (key == kKeyDelete || (key == kKeyBackspace && cfg.bsIsDel)) {
    SendKeyBytes("\x7F");
    return 0;
  }
  if (st.parser.Vt52()) {
    if (key >= kKeyF1 && key <= kKeyF1 + 0x300 && (key & 0xFF) == 0) {
      std::snprintf(out, sizeof out, "\x1B%c", 'P' + ((key - kKeyF1) >> 8));
    } else if (arrow >= 0) {
      std::snprintf(out, sizeof out, "\x1B%c", 'A' + arrow);
    } else if (st.vt52Keypad && keypad) {
      std::snprintf(out, sizeof out, "\x1B?%c", keypad);
    }
  } else if (arrow >= 0) {
    std::snprintf(out, sizeof out, "\x1B%c%c", cfg.cursorKeysApplication ? 'O' : '[', 'A' + arrow);
  } else if (!cfg.cursorKeysApplication && key == kKeyHome) {
    std::strcpy(out, "\x1B[H");
  } else if (!cfg.cursorKeysApplication && key == kKeyEnd) {
    std::strcpy(out, "\x1B[K");
  } else if (!cfg.cursorKeysApplication && key == kKeyCtrlHome) {
    std::strcpy(out, "\x1B[L");
  } else if (!cfg.cursorKeysApplication && key == kKeyCtrlPgUp) {
    std::strcpy(out, "\x1B[M");
  } else if (!cfg.cursorKeysApplication && key == kKeyCtrlPgDn) {
    std::strcpy(out, "\x1B[H\x1B[2J");
  } else if (cfg.keypadApplication && keypad) {
    std::snprintf(out, sizeof out, "\x1BO%c", keypad);
  } else if (cfg.pfKeys >= 1 && cfg.pfKeys <= 4) {
    // F1, Shift-F1, Ctrl-F1 and Alt-F1 start the four groups of PF keys.
    constexpr uint16_t kFirst[5] = {0, 0x3B00, 0x5400, 0x5E00, 0x6800};
    uint16_t first = kFirst[cfg.pfKeys];
    if (key >= first && key <= first + 0x300 && (key & 0xFF) == 0)
      std::snprintf(out, sizeof out, "\x1BO%c", 'P' + ((key - first) >> 8));
  }
  if (!out[0]) return key;
  SendKeyBytes(out);
  return 0;
}

void Vt102Backspace() {
  int row = VsWhereY();
  VsGotoXY(VsWhereX() - 1, row);
  LbBack(1);
  if (!cfg.destructiveBs) return;
  PutByte(' ');
  LbPutChar(' ');
  VsGotoXY(VsWhereX() - 1, row);
  LbBack(1);
}

void Vt102Flush() { VsFlush(); }

}  // namespace

uint8_t Vt102LineDrawing(uint8_t byte) { return byte >= 0x5F && byte <= 0x7E ? kLineDrawing[byte - 0x5F] : byte; }

void Vt102ApplyWrap() {
  VsSetAutoWrap(st.autoWrap);
  LbSetWrap(st.autoWrap);
}

void Vt102WrapSettingChanged() {
  st.autoWrap = cfg.scrollEndOfLine;
  Vt102ApplyWrap();
}

EmulationOps Vt102Ops() {
  return {Vt102Init,       Vt102Done,      Vt102Receive, Vt102Setup,       Vt102Key,
          EmuStandardBell, Vt102Backspace, Vt102Flush,   Vt102ReceiveBlock};
}
