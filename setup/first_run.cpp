// The first-run dialogue: device, modem, speed and colour scheme chosen on
// bars, KR.CFG written with every other field at its first-run value, and the
// choice between loading the terminal and editing the configuration first;
// and the one-time programming string a chosen modem leaves for the
// terminal's start.
#include "setup/first_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "config/config.h"
#include "keys/translate_tables.h"
#include "platform/file_save.h"
#include "platform/host.h"
#include "platform/key_codes.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "setup/config_menus.h"
#include "setup/modem_database.h"

namespace {

std::mutex gProgramMutex;
std::string gProgram;

constexpr int kHelpRow = 25;
// The bars start in column 4.
constexpr int kBarColumnOffset = 3;

constexpr int kGrey = 7, kBlack = 0, kWhite = 15;

std::string Padded(std::string text) {
  if (text.size() < 80) text.resize(80, ' ');
  return text;
}

// The dialogue's own colours: grey on black, the choice black on grey.
MenuColors PlainColors() {
  MenuColors c{};
  c.helpFg = c.textFg = c.secondaryFg = c.borderFg = kGrey;
  c.helpBg = c.textBg = c.borderBg = kBlack;
  c.highlightFg = kBlack;
  c.highlightBg = kGrey;
  return c;
}

// One bar at the cursor's row, its help texts on the bottom row; only Enter
// leaves it.  Returns the chosen position.
int ChooseOnBar(const std::vector<std::string>& labels, const std::vector<std::string>& helpTexts, int selected,
                const MenuColors& colors) {
  std::vector<const char*> labelPtrs;
  for (const std::string& l : labels) labelPtrs.push_back(l.c_str());
  labelPtrs.push_back(kMenuEnd);
  std::vector<std::string> padded;
  for (const std::string& h : helpTexts) padded.push_back(Padded(h));
  std::vector<const char*> helpPtrs;
  for (const std::string& h : padded) helpPtrs.push_back(h.c_str());
  int row = ConWhereY();
  for (;;) {
    uint16_t key = BarMenuStep(kBarColumnOffset, labelPtrs.data(), helpPtrs.data(), row, kHelpRow, &selected, colors);
    if (key == kKeyEnter || key == kKeyPadEnter) return selected;
  }
}

[[noreturn]] void DatabaseMissing() {
  const char* text = "Unable to find KR.MDM, exiting...";
  ConPrint("%s\n\r", text);
  PopupWait(4);
  HostFatalExit(text);
}

void ShowNotes(const std::string& notes) {
  SavedScreen saved;
  ScreenSave(&saved);
  ConSetColor(kWhite);
  ConSetBackground(kBlack);
  ConClearWindow();
  // Written in pieces: the notes alone may fill a formatted print's buffer.
  std::string text = "IMPORTANT INFORMATION FOR YOUR MODEM:\n\r" + notes + "\n\rPress any key...";
  ConWrite(text.data(), static_cast<int>(text.size()));
  GetKey(0);
  ScreenRestore(&saved);
}

struct SpeedChoice {
  const char* label;
  int32_t bps;
};
constexpr SpeedChoice kSpeeds[] = {{"300", 300},       {"1200", 1200},     {"2400", 2400},     {"4800", 4800},
                                   {"9600", 9600},     {"19,200", 19200}, {"38,400", 38400}, {"57,600", 57600}};

// The listed speed an entry names; for a speed between two listed ones, the
// lower (the first one for speeds below the list).
int SpeedPosition(int32_t bps) {
  int position = 0;
  for (int i = 0; i < static_cast<int>(std::size(kSpeeds)); ++i)
    if (kSpeeds[i].bps <= bps) position = i;
  return position;
}

}  // namespace

std::string ModemProgramTake() {
  std::lock_guard<std::mutex> lock(gProgramMutex);
  std::string program;
  program.swap(gProgram);
  return program;
}

void ModemProgramSet(const std::string& program) {
  std::lock_guard<std::mutex> lock(gProgramMutex);
  gProgram = program;
}

void FirstRunSetup(const FirstRunOptions& options) {
  ConsoleInfo found;
  ConGetInfo(&found);
  const MenuColors plain = PlainColors();
  ConWindow(1, 1, 80, kHelpRow);
  ConSetAttribute(static_cast<uint8_t>(kGrey));
  ConClearWindow();

  ConPrint("\n\r\n\r Welcome to %s\n\r", "2.2/THREAD");
  ConPrint(" Kestrune must know the speed and type of your modem before beginning\n\r\n\r");
  ConPrint("  Choose the device your modem is on:\n\r");

  // The device: COM2 preselected.
  std::vector<std::string> devices, deviceHelp;
  for (int i = 1; i <= 8; ++i) {
    devices.push_back("COM" + std::to_string(i));
    deviceHelp.push_back("ARROWS=move \xB1 ENTER=select communications port #" + std::to_string(i));
  }
  devices.push_back("Named Pipe");
  deviceHelp.push_back("ARROWS=move \xB1 ENTER=select a named pipe (network modem)");
  const int port = ChooseOnBar(devices, deviceHelp, 1, plain) + 1;

  // The modem.
  ConPrint("\n\r\n\r  Choose a modem from the list below: (Use PageUp and PageDn to scroll)\n\r");
  int number = ModemList(1, 10, 17);
  const std::string path = ModemDatabasePath();
  std::vector<std::string> names;
  if (path.empty() || !ModemDatabaseNames(path, &names)) DatabaseMissing();
  if (number < 0) {
    // Escape takes the first entry (or "Other modem not listed" when the
    // database has none).
    number = names.empty() ? 0 : 1;
    if (number == 1) {
      ConGotoXY(1, 11);
      ConPrint("   Modem : %s\n\r", names[0].c_str());
    }
  }
  ModemEntry entry;
  if (!ModemEntryRead(path, number, &entry)) DatabaseMissing();
  if (!entry.notes.empty()) ShowNotes(entry.notes);
  ModemProgramSet(entry.program);

  // The speed: the entry's preselected.
  ConPrint("  The selected modem has the default speed highlighted below:\n\r");
  std::vector<std::string> speeds, speedHelp;
  for (const SpeedChoice& s : kSpeeds) {
    speeds.push_back(s.label);
    speedHelp.push_back(std::string("ARROWS=move \xB1 ENTER=Set modem speed to ") + s.label + " bps");
  }
  const int32_t speed = kSpeeds[ChooseOnBar(speeds, speedHelp, SpeedPosition(entry.speed), plain)].bps;

  // The colour scheme: the first preselected.
  ConPrint("\n\r\n\r  Choose a color scheme:\n\r");
  const int scheme = ChooseOnBar({"Cool Cyan", "Moronic Monochrome", "Big Blue", "Neat-o Neon"},
                                 {"ARROWS=move \xB1 ENTER=Cyan color scheme",
                                  "ARROWS=move \xB1 ENTER=Monochrome or LCD color scheme",
                                  "ARROWS=move \xB1 ENTER=Blue and grey color scheme",
                                  "ARROWS=move \xB1 ENTER=Neon color scheme"},
                                 0, plain);

  // Every field at its first-run value, then what was chosen; the hang-up
  // string stays the standard one whatever the entry says.
  ConfigSetCreationDefaults(scheme, options.screenRows);
  ModemEntryToConfig(entry, false);
  gConfig.Line.Port = static_cast<int16_t>(port);
  gConfig.Line.Speed = speed;
  if (entry.speed >= 19200) gConfig.Line.LockedPort = 1;
  if (!options.editor.empty()) CONFIG_SET_TEXT(gConfig.Options.Editor, options.editor);

  // The whole record, so that nothing is lost if the program is ended before
  // its first orderly exit.
  if (FileSaveWhole(ConfigPath(), &gConfig, kConfigFileSize) != 0) {
    int err = errno;
    ConPrint("Sorry: error while opening config file\n\r");
    HostFatalExit(std::string("Sorry: error while opening config file ") + ConfigPath() + ": " +
                  std::strerror(err));
  }

  // The translate tables (the macro file and its key set follow when the
  // start-up loads the macros).
  XlateCreateFile();
  XlateLoadBoth();

  MenuColors last = plain;
  if (scheme != 0) {
    const ColorsBlock c = gConfig.Colors;  // a copy: the record is packed
    ConSetColor(c.TerminalFg);
    ConSetBackground(c.TerminalBg);
    last.helpFg = last.textFg = last.secondaryFg = last.borderFg = last.highlightBg = c.TerminalFg;
    last.helpBg = last.textBg = last.borderBg = last.highlightFg = c.TerminalBg;
  }
  ConPrint("\n\r\n\r  The default configuration has been created\n\r");
  const int next = ChooseOnBar({"Load Kestrune", "Edit Configuration"},
                               {"ARROWS=move \xB1 ENTER=Load Kestrune, keeping the default configuration",
                                "ARROWS=move \xB1 ENTER=Edit configuration, then load Kestrune"},
                               0, last);
  if (next == 1) ConfigMenus();
  ConWindow(found.left, found.top, found.right, found.bottom);
  // The start-up goes on from a clean screen (the key-set choice comes next
  // when there is no macro file yet).
  ConSetAttribute(0x07);
  ConClearWindow();
}
