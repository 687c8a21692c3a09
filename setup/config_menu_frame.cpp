// The pieces every configuration menu is made of: padded help texts, hot
// letter positions, the page of items with its help arrays, and the common
// frame each menu below the bar runs in.
#include <cstring>

#include "config/config.h"
#include "platform/key_codes.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "setup/config_menus.h"

// Builds the menu pages and runs them. Add keeps each item, its help line and its edit help line
// in three parallel vectors, so index i of each belongs to the same item. Items, HelpLines and
// EditHelpLines turn these into the arrays MenuRun takes: the items ended by kMenuEnd, and
// pointers into the page's own strings. Those arrays are rebuilt on each call and stay valid only
// while the page lives and gets no further Add. ConfigMenuRun saves the screen, draws the frame,
// runs MenuRun on the arrays and restores the screen. gLinesChanged starts false.
bool gLinesChanged = false;

std::string ConfigHelp(const std::string& text) {
  std::string padded = text;
  // resize also truncates, so a text longer than 80 bytes keeps only its first 80.
  padded.resize(80, ' ');
  return padded;
}

int HotPosition(const char* label, char letter) {
  const char* at = std::strchr(label, letter);
  // The letter test matters because strchr with '\0' finds the terminator and would give strlen +
  // 1 instead of 0. For " Save configuration " and 'S' the match is at index 1, so the result is
  // 2.
  return at && letter ? static_cast<int>(at - label) + 1 : 0;
}

void ConfigMenuPage::Add(const char* label, int labelWidth, int valueWidth, int editLength, int hot, char kind,
                         void (*action)(void*), void* value, const std::string& help, const std::string& editHelp) {
  MenuItem item{};
  MenuItemSet(&item, label, labelWidth, valueWidth, editLength, hot, kind, action, value);
  items_.push_back(item);
  help_.push_back(ConfigHelp(help));
  editHelp_.push_back(ConfigHelp(editHelp));
}

void ConfigMenuPage::Blank(const std::string& help, const std::string& editHelp) {
  Add("", 0, 0, 0, 0, 'n', nullptr, nullptr, help, editHelp);
}

MenuItem* ConfigMenuPage::Items() {
  // The copy is rebuilt on each call, so items_ never holds the end marker and an Add after Items
  // cannot leave a kMenuEnd in the middle.
  ended_ = items_;
  MenuItem end{};
  MenuItemSet(&end, kMenuEnd, 0, 0, 0, 0, 'n', nullptr, nullptr);
  ended_.push_back(end);
  return ended_.data();
}

const char* const* ConfigMenuPage::HelpLines() {
  // Clearing first keeps repeated calls from appending a second set of pointers behind the first.
  helpPtrs_.clear();
  for (const std::string& line : help_) helpPtrs_.push_back(line.c_str());
  return helpPtrs_.data();
}

const char* const* ConfigMenuPage::EditHelpLines() {
  editHelpPtrs_.clear();
  for (const std::string& line : editHelp_) editHelpPtrs_.push_back(line.c_str());
  return editHelpPtrs_.data();
}

int32_t ConfigMenuRun(const ConfigMenuFrame& frame, ConfigMenuPage& page) {
  MenuColors colors = MenuColorsFromConfig();
  SavedScreen saved;
  ScreenSave(&saved);
  // Both the text and the secondary colours of the menu behind are dimmed over the text
  // background.
  if (frame.dims) {
    ScreenDim(colors.textFg, colors.textBg);
    ScreenDim(colors.secondaryFg, colors.textBg);
  }
  // An edgeLeft of 0 means the frame has no half-block edges.
  if (frame.edgeLeft > 0) {
    MenuEdgeTop(frame.edgeLeft, frame.edgeRight, frame.edgeTop);
    MenuEdgeBottom(frame.edgeLeft, frame.edgeRight, frame.edgeBottom);
  }
  MenuItem* items = page.Items();
  int32_t result = MenuRun(frame.left, frame.top, frame.right, frame.bottom, HelpLineRow(), items,
                           page.HelpLines(), page.EditHelpLines(), kKeyEscape, 0, frame.columnOffset, frame.width,
                           colors, nullptr, frame.initial, frame.arrowsLeave);
  ScreenRestore(&saved);
  return result;
}
