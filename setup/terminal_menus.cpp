// The terminal menu of the configuration bar (emulation, echo, line feeds,
// status line, 50-line mode, flow control, carrier) and its two-item variant
// that the CONFIGEMU command opens on its own.
#include <cstring>
#include <string>

#include "config/config.h"
#include "emulation/emulation.h"
#include "setup/config_menus.h"

namespace {

const char kLastMenuMove[] = "\xB1 ESC=last menu \xB1 ARROWS=move \xB1";

// The name of the installed emulation, shown by " Terminal emulation".
char gEmulationName[10];
// The 50-line toggle works on this copy; the record's Vga50 keeps the row
// count of the mode in use, which the CONFIG command switches afterwards.
int16_t gVga50Copy;

void ShowConfiguredEmulationName() {
  int number = gConfig.Options.Emulation;
  std::memset(gEmulationName, 0, sizeof gEmulationName);
  if (number >= 0 && number < EmulationTable.count)
    std::memcpy(gEmulationName, EmulationTable.names[number], sizeof gEmulationName);
}

// Installs the configured emulation, so that stepping and set-up start from
// the one the record names.
void InstallConfiguredEmulation() {
  EmuSelect(gConfig.Options.Emulation);
  ShowConfiguredEmulationName();
}

void StepEmulation(void* nameText) { EmuNext(static_cast<char*>(nameText)); }
void SetupEmulation(void*) { EmuSetup(); }

// The two emulation items both menus start with.
void AddEmulationItems(ConfigMenuPage& page, int setupLabelWidth, const std::string& setupHelp) {
  const char* step = " Terminal emulation";
  const char* setup = " Setup emulation...";
  page.Add(step, 20, 9, 9, HotPosition(step, 'T'), 'f', &StepEmulation, gEmulationName,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Select emulation");
  page.Add(setup, setupLabelWidth, 0, 0, HotPosition(setup, 'S'), 'f', &SetupEmulation, nullptr, setupHelp);
}

void AddToggle(ConfigMenuPage& page, const char* label, char hot, void* field, const char* what) {
  page.Add(label, 25, 3, 3, HotPosition(label, hot), 'o', nullptr, field,
           std::string("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=") + what);
}

bool On(int16_t value) { return value != 0; }

}  // namespace

ConfigMenuPage TerminalMenuPage() {
  ShowConfiguredEmulationName();
  ConfigMenuPage page;
  AddEmulationItems(page, 25, "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Setup selected emulation");
  page.Blank("");
  AddToggle(page, " Echo Keystrokes", 'E', &gConfig.Options.Echo, "Toggle keystroke echo on/off");
  AddToggle(page, " Add linefeeds", 'A', &gConfig.Options.LineFeeds, "Toggle add linefeeds on/off");
  AddToggle(page, " Backspace is DEL", 'B', &gConfig.Options.BsIsDel, "Toggle backspace is DEL on/off");
  page.Blank(kLastMenuMove);
  AddToggle(page, " status Line", 'L', &gConfig.Display.StatusLine, "Toggle terminal status line on/off");
  AddToggle(page, " VGA 50 line mode", '5', &gVga50Copy, "Toggle VGA 50 line mode on/off");
  page.Blank(kLastMenuMove);
  AddToggle(page, " XON/XOFF flow control", 'X', &gConfig.Options.XonXoff, "Toggle XON/XOFF flow control on/off");
  AddToggle(page, " RTS/CTS flow control", 'R', &gConfig.Line.RtsCts, "Toggle RTS/CTS hardware flow control");
  page.Blank(kLastMenuMove);
  AddToggle(page, " Ignore carrier signal", 'I', &gConfig.Options.IgnoreCarrier, "Toggle carrier ignore on/off");
  return page;
}

int32_t TerminalMenu() {
  InstallConfiguredEmulation();
  // The toggle shows the line mode that will be in force after the screen
  // closes: a change made in an earlier opening of this screen is still
  // pending, and toggling back cancels it.
  bool vga50On = On(gConfig.Display.Vga50);
  gVga50Copy = (vga50On != gLinesChanged) ? 1 : 0;

  ConfigMenuPage page = TerminalMenuPage();
  ConfigMenuFrame frame{8, 2, 36, 17, 30, 0, 9, 38, 2, 17, true, false};
  int32_t result = ConfigMenuRun(frame, page);

  gLinesChanged = On(gVga50Copy) != vga50On;
  return result;
}

ConfigMenuPage EmulationMenuPage() {
  ShowConfiguredEmulationName();
  ConfigMenuPage page;
  AddEmulationItems(page, 20, "ARROWS=move \xB1 ENTER=Setup selected emulation");
  return page;
}

int32_t EmulationMenu() {
  InstallConfiguredEmulation();
  ConfigMenuPage page = EmulationMenuPage();
  ConfigMenuFrame frame{45, 2, 68, 5, 30, 0, 46, 75, 2, 5, true, false};
  frame.initial = 2;  // " Setup emulation..."
  return ConfigMenuRun(frame, page);
}
