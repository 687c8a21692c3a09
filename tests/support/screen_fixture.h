// A fresh virtual screen of 24 rows over the in-memory display, and helpers
// to read what it shows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "capture/line_builder.h"
#include "capture/scrollback.h"
#include "config/config.h"
#include "platform/display.h"
#include "screen/virtual_screen.h"

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigSetCreationDefaults(0, 25);
    DisplaySetRows(25);
    VsRelease();
    VsInit(24);
    VsSetAutoWrap(1);
    VsSetRegion(1, 24, 0);
    LbReset();
    ScrollbackReset();
  }
  void TearDown() override { ScrollbackReset(); }

  // Row text of the virtual screen (1-based), trailing blanks removed.
  static std::string Row(int row) {
    std::string s(80, ' ');
    for (int c = 0; c < 80; ++c) s[c] = static_cast<char>(gVirtualScreen.cells[(row - 1) * 160 + 2 * c]);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static uint8_t AttrAt(int column, int row) { return gVirtualScreen.cells[(row - 1) * 160 + 2 * (column - 1) + 1]; }
  // Flushes and returns the display row (0-based), trailing blanks removed.
  static std::string DisplayRow(int row) {
    while (VsPending()) VsFlush();
    std::string s = DisplayRowText(row);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static std::vector<std::string> ScrollbackLines() {
    std::vector<std::string> out;
    for (ScrollbackLine* l = gScrollback.oldest; l; l = l->next) out.push_back(l->text);
    return out;
  }
};
