// A blank 25-row display, the default colours, an empty key queue and a
// full-screen console, for tests that drive the menus and editors with keys.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/windows.h"

namespace keys {
constexpr uint16_t Enter = 0x1C0D, PadEnter = 0xE00D, Esc = 0x011B, Up = 0x4800, Down = 0x5000, Left = 0x4B00,
                   Right = 0x4D00, Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100, Ins = 0x5200,
                   Del = 0x5300, Backspace = 0x0E08, F3 = 0x3D00, AltN = 0x3100;
}  // namespace keys

// Every screen the display shows while a widget runs, one string per row:
// the change listener records the rows after each change.
inline std::vector<std::vector<std::string>> gSeenScreens;
inline void RecordScreen() {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) rows.push_back(DisplayRowText(r));
  gSeenScreens.push_back(rows);
}

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigSetCreationDefaults(0, 25);
    DisplaySetRows(25);
    for (int r = 0; r < 25; ++r) DisplayFillCells(r, 0, ' ', 7, 80);
    KeyboardFlush();
    ConWindow(1, 1, 80, 25);
    ConSetAttribute(7);
    gWindowStack.count = 0;
    LineEditSetInsertMode(false);
  }
  void TearDown() override {
    DisplaySetChangeListener(nullptr);
    gSeenScreens.clear();
    KeyboardFlush();
  }

  static void StartRecording() {
    gSeenScreens.clear();
    DisplaySetChangeListener(&RecordScreen);
  }
  // The first recorded screen with the text on a row (empty when none).
  static std::vector<std::string> FirstSeen(const std::string& text) {
    for (const auto& screen : gSeenScreens)
      for (const std::string& row : screen)
        if (row.find(text) != std::string::npos) return screen;
    return {};
  }

  static void Push(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) KeyboardPush(k);
  }
  // Typed characters carry no scan code; the widgets look at the character.
  static void Type(const std::string& text) {
    for (unsigned char ch : text) KeyboardPush(ch);
  }
  // Display row (1-based), trailing blanks removed.
  static std::string Row(int row) {
    std::string s = DisplayRowText(row - 1);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // 1-based column and row.
  static uint8_t AttrAt(int column, int row) { return DisplayAttributeAt(row - 1, column - 1); }
  static uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>((bg << 4) | fg); }
};
