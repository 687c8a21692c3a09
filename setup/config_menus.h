// The configuration screen: a bar of nine menu titles on the top row, drawn
// over the terminal image; each title opens a menu hanging below it whose
// items show and change fields of the configuration record in place.  Left
// and Right move from an open menu to its neighbour; "Exit" (or Escape on the
// bar) saves the record or returns to the one the screen opened with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/menu.h"

// What MenuRun gives back when Left or Right left a menu (the key stays
// waiting for the menu below, or the bar).
inline constexpr int32_t kMenuLeftResult = 0x4B00;
inline constexpr int32_t kMenuRightResult = 0x4D00;

// Set by the terminal menu when the 50-line toggle was changed; cleared when
// the screen opens.  The CONFIG command switches the line mode on it.
extern bool gLinesChanged;

// ---- Building a menu -------------------------------------------------------

// A help text padded with spaces to 80 columns.  Texts are written with the
// byte 0xB1 ("\xB1") where the screen shows the shaded block.
std::string ConfigHelp(const std::string& text);
// The 1-based position of the first `letter` in `label` (compared exactly,
// case included), 0 when it does not occur.
int HotPosition(const char* label, char letter);

// A menu's items with one help line and one edit help line per item, kept
// until the menu closes.
class ConfigMenuPage {
 public:
  // One item: label, label width / value width / largest edit length, hot
  // letter position (1-based, 0 none), kind, action, value.  The help texts
  // are padded to 80 columns here.
  void Add(const char* label, int labelWidth, int valueWidth, int editLength, int hot, char kind,
           void (*action)(void*), void* value, const std::string& help, const std::string& editHelp = "");
  // An empty line between groups (kind 'n').
  void Blank(const std::string& help, const std::string& editHelp = "");

  // The item list ended by kMenuEnd and the two help arrays, as MenuRun takes
  // them; valid until the next Add.
  MenuItem* Items();
  const char* const* HelpLines();
  const char* const* EditHelpLines();

  size_t Count() const { return items_.size(); }
  const MenuItem& Item(size_t i) const { return items_[i]; }
  const std::string& Help(size_t i) const { return help_[i]; }
  const std::string& EditHelp(size_t i) const { return editHelp_[i]; }

 private:
  std::vector<MenuItem> items_;
  std::vector<std::string> help_, editHelp_;
  std::vector<MenuItem> ended_;
  std::vector<const char*> helpPtrs_, editHelpPtrs_;
};

// Where and how a menu below the bar runs.
struct ConfigMenuFrame {
  int left, top, right, bottom;  // the box MenuRun gets
  int width;                     // item width
  int columnOffset;
  int edgeLeft, edgeRight, edgeTop, edgeBottom;  // the rows of half blocks; edgeLeft 0 = none
  bool arrowsLeave;              // Left and Right leave the menu
  bool dims;                     // the menu it was opened from turns dark grey
  int initial = 0;               // 1-based item selected at start, 0 the first
};

// The common frame of every menu below the bar: screen saved, the menu
// behind dimmed where the frame says so, the edges, MenuRun in the configured
// colours with the status row as help row and Escape as exit key, the screen
// restored.  Returns MenuRun's result.
int32_t ConfigMenuRun(const ConfigMenuFrame& frame, ConfigMenuPage& page);

// ---- The screen and its menus ----------------------------------------------

// The whole configuration screen; returns when the user saved or left.
void ConfigMenus();

// The menus of the bar, left to right.  Each returns MenuRun's result (-1
// Escape, kMenuLeftResult / kMenuRightResult).
int32_t ModemMenu();
int32_t TerminalMenu();
int32_t KeysMenu();  // the macro menu
int32_t ProtocolMenu();
int32_t DialerMenu();
int32_t ScrollbackMenu();
int32_t ColorMenu(bool* redraw);
int32_t PathsMenu();
// 1 when the record was saved or read back.
int32_t SaveExitMenu();

// Opened from the modem menu; PortMenu also by PORTCONFIG.
void PortMenu();
void ModemCommandsMenu();
// The two-item terminal menu of CONFIGEMU.
int32_t EmulationMenu();

// Opened from the protocol list for entry `entry` (from 1) of the external
// protocol table.
void ZmodemOptionsMenu(int entry);
void AsciiOptionsMenu();
void ExternalProtocolEditor(int entry);
void NoProtocolSetup();

int32_t ColorSchemeMenu(bool* redraw);
// The colour picker on one pair of colour fields (0 terminal, 1 message,
// 3 menu text, 4 menu secondary, 5 border, 6 highlight, 8 status line; any
// other number is pair 0).
void SetColor(int pair);

// The word-valued settings: each changes its field and rewrites the text
// shown for it (the text buffer holds at least 8 bytes).
void CyclePort(char* text);
void ToggleDataBits(char* text);
void CycleParity(char* text);
void ToggleStopBits(char* text);
void CycleResumeDownloads(char* text);
// The texts shown for a field's present value.
void PortText(char* text);
void DataBitsText(char* text);
void ParityText(char* text);
void StopBitsText(char* text);
void ResumeDownloadsText(char* text);

// The pages the menus run, for a look at their items without running them
// (word texts point at buffers owned by the menu's file).
ConfigMenuPage ModemMenuPage();
ConfigMenuPage PortMenuPage();
ConfigMenuPage ModemCommandsMenuPage();
ConfigMenuPage TerminalMenuPage();
ConfigMenuPage EmulationMenuPage();
ConfigMenuPage ProtocolMenuPage();
ConfigMenuPage ZmodemOptionsMenuPage();
ConfigMenuPage AsciiOptionsMenuPage();
ConfigMenuPage ExternalProtocolEditorPage(int entry);
ConfigMenuPage DialerMenuPage();
ConfigMenuPage ScrollbackMenuPage();
ConfigMenuPage ColorMenuPage();
ConfigMenuPage ColorSchemeMenuPage();
ConfigMenuPage PathsMenuPage();
ConfigMenuPage SaveExitMenuPage();
