// The colour menu of the configuration bar: the four colour schemes and the
// colour picker on each pair of colour fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config.h"
#include "screen/line_edit.h"
#include "setup/config_menus.h"

namespace {

std::string Change(const char* what) { return std::string("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=") + what; }

// The colour items and the scheme items carry small numbers as their values
// (the pair, the scheme); the menu shows such values as nothing.
void* Number(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }
int NumberOf(void* value) { return static_cast<int>(reinterpret_cast<intptr_t>(value)); }

void PickColor(void* pair) { SetColor(NumberOf(pair)); }
void ApplyScheme(void* scheme) { ApplyColorScheme(NumberOf(scheme)); }
void OpenSchemeMenu(void* redraw) { ColorSchemeMenu(static_cast<bool*>(redraw)); }

// The fields of one colour pair, as offsets in the colours block: the record
// is packed, so its fields are copied in and out, never pointed at.
struct PairFields {
  size_t fg, bg;
};

PairFields FieldsOf(int pair) {
  switch (pair) {
    case 1:
      return {offsetof(ColorsBlock, MessageFg), offsetof(ColorsBlock, TerminalBg)};
    case 3:
      return {offsetof(ColorsBlock, MenuFg), offsetof(ColorsBlock, MenuBg)};
    case 4:
      return {offsetof(ColorsBlock, MenuSecondaryFg), offsetof(ColorsBlock, MenuBg)};
    case 5:
      return {offsetof(ColorsBlock, MenuBorderFg), offsetof(ColorsBlock, MenuBorderBg)};
    case 6:
      return {offsetof(ColorsBlock, MenuHighlightFg), offsetof(ColorsBlock, MenuHighlightBg)};
    case 8:
      return {offsetof(ColorsBlock, StatusLineFg), offsetof(ColorsBlock, StatusLineBg)};
    default:
      return {offsetof(ColorsBlock, TerminalFg), offsetof(ColorsBlock, TerminalBg)};
  }
}

bool KnownPair(int pair) {
  return pair == 0 || pair == 1 || pair == 3 || pair == 4 || pair == 5 || pair == 6 || pair == 8;
}

int ReadColor(size_t offset) {
  int16_t value;
  std::memcpy(&value, reinterpret_cast<const char*>(&gConfig.Colors) + offset, sizeof value);
  return value;
}

void WriteColor(size_t offset, int color) {
  int16_t value = static_cast<int16_t>(color);
  std::memcpy(reinterpret_cast<char*>(&gConfig.Colors) + offset, &value, sizeof value);
}

ConfigMenuPage ColorPage(bool* redraw) {
  ConfigMenuPage page;
  const char* schemes = " Color schemes...";
  page.Add(schemes, 25, 0, 0, HotPosition(schemes, 'C'), 'g', &OpenSchemeMenu, redraw,
           Change("Change color schemes"));
  page.Blank("\xB1 ESC=last menu \xB1 ARROWS=move \xB1");
  struct ColorItem {
    const char* label;
    char hot;
    int pair;
    const char* what;    // in the help line
    const char* picked;  // in the edit help line
  };
  const ColorItem terminal[] = {
      {" Terminal", 'T', 0, "Change terminal text color", "terminal text color"},
      {" Terminal Message", 'M', 1, "Change terminal message color", "terminal message color"},
  };
  const ColorItem menus[] = {
      {" Menu text", 't', 3, "Change menu text color", "menu text color"},
      {" Menu Secondary text", 'S', 4, "Change menu highlighted text color", "menu highlighted text color"},
      {" Menu window Border", 'B', 5, "Change menu window text color", "menu window text color"},
      {" Menu Highlights", 'H', 6, "Change menu scroll bar color", "menu scroll bar color"},
  };
  const ColorItem status[] = {
      {" Status liNe", 'N', 8, "Change status line color", "status line color"},
  };
  auto add = [&page](const ColorItem& c) {
    page.Add(c.label, 25, 0, 0, HotPosition(c.label, c.hot), 'f', &PickColor, Number(c.pair), Change(c.what),
             std::string("ARROWS=color \xB1 Change ") + c.picked + ", press ENTER when done");
  };
  for (const ColorItem& c : terminal) add(c);
  page.Blank("\xB1 ESC=last menu \xB1 ARROWS=move");
  for (const ColorItem& c : menus) add(c);
  page.Blank("\xB1 ESC=last menu \xB1 ARROWS=move");
  for (const ColorItem& c : status) add(c);
  return page;
}

}  // namespace

void SetColor(int pair) {
  if (!KnownPair(pair)) pair = 0;
  PairFields fields = FieldsOf(pair);
  int fg = ReadColor(fields.fg);
  int bg = ReadColor(fields.bg);
  const ColorsBlock& colors = gConfig.Colors;
  // The picker's window lies beside the item, whose row is 5 + pair.
  ColorPicker(&fg, &bg, 34, 5 + pair, colors.MenuFg, colors.MenuBg, colors.MenuBorderFg, colors.MenuBorderBg,
              "Set Color");
  WriteColor(fields.fg, fg);
  WriteColor(fields.bg, bg);
}

// The colour menu as a look at its items shows it (no redraw request to set).
ConfigMenuPage ColorMenuPage() { return ColorPage(nullptr); }

int32_t ColorMenu(bool* redraw) {
  bool ownRedraw = false;
  if (!redraw) redraw = &ownRedraw;
  ConfigMenuFrame frame{49, 2, 77, 14, 25, 0, 50, 74, 2, 14, true, false};
  for (;;) {
    // Each opening reads the colours afresh, so a colour picked in the last
    // one shows now.
    ConfigMenuPage page = ColorPage(redraw);
    int32_t result = ConfigMenuRun(frame, page);
    // The scheme menu was left without a scheme: back to this menu.  A
    // scheme applied closes it, so that the bar is drawn in the new colours.
    if (result == 1 && !*redraw) continue;
    return result;
  }
}

ConfigMenuPage ColorSchemeMenuPage() {
  ConfigMenuPage page;
  struct Scheme {
    const char* label;
    char hot;
    const char* what;
  };
  const Scheme schemes[] = {
      {" Cool cyan", 'C', "Change to cyan color scheme"},
      {" Moronic monochrome", 'M', "Change to monochrome color scheme"},
      {" Big blue", 'B', "Change to blue color scheme"},
      {" Neat-o Neon", 'N', "Change to neon color scheme"},
  };
  int number = 0;
  for (const Scheme& s : schemes)
    page.Add(s.label, 25, 0, 0, HotPosition(s.label, s.hot), 'g', &ApplyScheme, Number(number++), Change(s.what));
  return page;
}

int32_t ColorSchemeMenu(bool* redraw) {
  ConfigMenuPage page = ColorSchemeMenuPage();
  ConfigMenuFrame frame{53, 4, 81, 9, 25, 0, 54, 78, 4, 9, true, true};
  int32_t result = ConfigMenuRun(frame, page);
  if (result != -1 && redraw) *redraw = true;
  return result;
}
