// The list of the modem database's entries, the modem menu's "Install new
// modem...", and the copy of an entry's settings into the record.
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/key_codes.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "setup/first_run.h"
#include "setup/modem_database.h"

// Copies a modem entry into the record; the first run keeps the standard
// hang-up string instead of the entry's.
void ModemEntryToConfig(const ModemEntry& entry, bool withHangup) {
  LineBlock& line = gConfig.Line;
  line.Speed = entry.speed;
  line.LockedPort = entry.lockedPort;
  line.RtsCts = entry.rtsCts;
  gConfig.Options.XonXoff = entry.xonXoff;
  ModemBlock& m = gConfig.Modem;
  CONFIG_SET_TEXT(m.ModemInit, entry.init);
  CONFIG_SET_TEXT(m.DialPrefix, entry.dialPrefix);
  CONFIG_SET_TEXT(m.DialSuffix, entry.dialSuffix);
  if (withHangup) CONFIG_SET_TEXT(m.HangupCommand, entry.hangup);
  CONFIG_SET_TEXT(m.ConnectMessage, entry.connect);
  CONFIG_SET_TEXT(m.NoConnect1, entry.noConnect1);
  CONFIG_SET_TEXT(m.NoConnect2, entry.noConnect2);
  CONFIG_SET_TEXT(m.NoConnect3, entry.noConnect3);
  CONFIG_SET_TEXT(m.NoConnect4, entry.noConnect4);
  CONFIG_SET_TEXT(m.ModemError, entry.error);
}

namespace {

constexpr int kGrey = 7, kBlack = 0, kWhite = 15;

// The menu items of a list of names ("!END!" appended), each name after
// `lead`, all leaving the menu with their index, and one help line for all.
struct NameMenu {
  std::vector<MenuItem> items;
  std::string help;
  std::vector<const char*> helpLines;

  NameMenu(const std::vector<std::string>& names, const std::string& lead, const std::string& helpText) {
    help = helpText;
    if (help.size() < 80) help.resize(80, ' ');
    for (const std::string& name : names) {
      MenuItem item{};
      MenuItemSet(&item, (lead + name).c_str(), 40, 0, 0, 0, 'r', nullptr, nullptr);
      items.push_back(item);
      helpLines.push_back(help.c_str());
    }
    MenuItem end{};
    MenuItemSet(&end, kMenuEnd, 0, 0, 0, 0, 'n', nullptr, nullptr);
    items.push_back(end);
  }
};

// The database's names after "Other modem not listed"; false when it cannot
// be read.
bool ListNames(std::string* path, std::vector<std::string>* names) {
  *path = ModemDatabasePath();
  std::vector<std::string> entries;
  if (path->empty() || !ModemDatabaseNames(*path, &entries)) return false;
  names->assign(1, "Other modem not listed");
  names->insert(names->end(), entries.begin(), entries.end());
  return true;
}

void ShowInstallationNotes(const std::string& notes) {
  SavedScreen saved;
  ScreenSave(&saved);
  MenuEdgeBottom(1, 80, 1);
  MenuEdgeTop(1, 80, 23);
  ConWindow(1, 2, 80, 22);
  ConSetColor(kWhite);
  ConSetBackground(kBlack);
  ConClearWindow();
  std::string text = "IMPORTANT INSTALLATION INFORMATION FOR YOUR MODEM:\n\r" + notes + "\n\rPress any key...";
  ConWrite(text.data(), static_cast<int>(text.size()));
  GetKey(0);
  ScreenRestore(&saved);
}

}  // namespace

int ModemList(int left, int top, int height) {
  std::string path;
  std::vector<std::string> names;
  if (!ListNames(&path, &names)) return -1;
  NameMenu menu(names, "", "\xB1 ESC=exit \xB1 ARROWS=move \xB1 Press ENTER to select a modem");
  MenuColors colors{};
  colors.helpFg = colors.textFg = colors.secondaryFg = colors.borderFg = colors.highlightBg = kGrey;
  colors.helpBg = colors.textBg = colors.borderBg = colors.highlightFg = kBlack;
  // The box reaches down to row left + height: rows 10 to 18 for the first
  // run's list, seven names at a time.
  const int bottom = left + height;
  int32_t chosen = MenuRun(left, top, 60, bottom, 25, menu.items.data(), menu.helpLines.data(), nullptr,
                           kKeyEscape, 0, 0, 60, colors, nullptr, 0, false);
  for (int row = top + 1; row <= bottom; ++row) {
    ConGotoXY(1, row);
    ConClearToEol();
  }
  ConGotoXY(1, top + 1);
  if (chosen >= 0) ConPrint("   Modem : %s", names[chosen].c_str());
  ConGotoXY(1, top + 2);
  return chosen;
}

void InstallModem() {
  std::string path;
  std::vector<std::string> names;
  if (!ListNames(&path, &names)) return;
  NameMenu menu(names, " ", "\xB1 ESC=exit \xB1 ARROWS=move \xB1 Press ENTER to install a modem");
  const MenuColors colors = MenuColorsFromConfig();

  SavedScreen saved;
  ScreenSave(&saved);
  ScreenDim(colors.textFg, colors.textBg);
  ScreenDim(colors.secondaryFg, colors.textBg);
  // The list's area, blank in the menu colours, between its two edges.
  ConWindow(12, 8, 71, 19);
  ConSetColor(colors.textFg);
  ConSetBackground(colors.textBg);
  ConClearWindow();
  ConWindow(saved.info.left, saved.info.top, saved.info.right, saved.info.bottom);
  MenuEdgeTop(12, 71, 7);
  MenuEdgeBottom(12, 71, 20);
  int32_t chosen = MenuRun(10, 7, 68, 20, HelpLineRow(), menu.items.data(), menu.helpLines.data(), nullptr,
                           kKeyEscape, 0, 1, 60, colors, nullptr, 0, false);

  PopupOpen("Modem", 1, 22);
  if (chosen < 0) {
    ConPrint(" No modem installed");
  } else {
    ConPrint(" Installing modem...");
    ModemEntry entry;
    if (ModemEntryRead(path, chosen, &entry)) {
      ModemProgramSet(entry.program);
      if (!entry.notes.empty()) ShowInstallationNotes(entry.notes);
      ModemEntryToConfig(entry, true);
    }
  }
  PopupWait(1);
  PopupClose();
  ScreenRestore(&saved);
}
