// The command dispatcher and the commands of the core.
#include "core/script_hooks.h"
#include "screen/line_edit.h"
#include "core/commands.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/scrollback.h"
#include "config/config.h"
#include "core/session.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "capture/capture_state.h"
#include "capture/scrollback_view.h"
#include "core/phone_book_session.h"
#include "core/programs.h"
#include "dialer/dialer.h"
#include "keys/macro_file.h"
#include "keys/macro_screens.h"
#include "keys/translate_tables.h"
#include "platform/clock.h"
#include "platform/dir_walk.h"
#include "screen/menu.h"
#include "screen/navigator.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"
#include "setup/config_menus.h"
#include "setup/first_run.h"
#include "transfer/front_end.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "ECHO ON" / "ECHO OFF" set the flag to the opposite first, so that the
// inversion every toggle makes leaves it as asked.
int16_t PresetForArgument(const std::string& text, size_t argStart, int16_t value) {
  if (text.size() <= argStart) return value;
  std::string arg = text.substr(argStart);
  if (arg == "ON") return 0;
  if (arg == "OFF") return 1;
  return value;
}

void StatusPopup(int width, const char* text, const char* state) {
  PopupOpen("Status", 1, width);
  ConPrint("%s%s", text, state);
  PopupWait(1);
  PopupClose();
}

void HangUp() {
  const Config& cfg = gConfig;
  if (cfg.Line.Port != 9) {
    PopupOpen("Hanging up...", 1, 32);
    ConPrint("Disconnecting the session...");
    if (PortHangUp() == 0) PortSendString(cfg.Modem.HangupCommand, cfg.Options.MacroPacing);
  } else if (PortModemStatus() & kSignalCarrier) {
    PopupOpen("Pipe status", 1, 32);
    ConPrint("Disconnecting pipe...");
    PortHangUp();
  } else {
    PopupOpen("Pipe status", 1, 32);
    ConPrint("Attempting to connect pipe...");
    PortOpen(cfg.Line.Port, cfg.Line.Speed, cfg.Line.Parity, cfg.Line.DataBits, cfg.Line.StopBits);
    PortFlush();
    PortSetXonXoff(cfg.Options.XonXoff);
  }
  PopupWait(1);
  PopupClose();
}

void Exit() {
  PopupOpen("Exit Kestrune", 3, 40);
  ConPrint("\n\r Are you sure you want to exit? ");
  for (;;) {
    uint16_t key = GetKey(0);
    int c = std::toupper(key & 0xFF);
    if (c == 'Y' || c == '\r') {
      ConPrint("Yes\n\r");
      SleepMs(300);
      PopupClose();
      SessionCloseDown();
      ExitProgram();
    }
    if (c == 'N') {
      ConPrint("No\n\r");
      SleepMs(300);
      PopupClose();
      return;
    }
  }
}

void SetLines(bool fifty) {
  Config& cfg = gConfig;
  if (fifty) {
    int r = ConSetLines50();
    cfg.Display.Vga50 = static_cast<int16_t>(r);
    cfg.Display.ScreenRows = static_cast<int16_t>(r);
    if (cfg.Display.StatusLineRow != 0) cfg.Display.StatusLineRow = static_cast<int16_t>(r);
    ConSetScreenRows(r);
  } else {
    ConSetLines25();
    CursorSolid();
    ConSetScreenRows(25);
    cfg.Display.Vga50 = 0;
    cfg.Display.ScreenRows = 25;
    cfg.Display.StatusLineRow = 25;
  }
  ConWindow(1, 1, 80, cfg.Display.ScreenRows - cfg.Display.StatusLine);
  CursorTerminal();
  ScreenRelayout();
}

// What the allocator can tell: the arena's used and free bytes and the
// blocks it mapped on its own.
void HeapWalk() {
  struct mallinfo2 info = mallinfo2();
  void* top = sbrk(0);
  ConPrint("Addr        Size   Status\n\r");
  ConPrint("----        ----   ------\n\r");
  ConPrint("%p %7u    %s\n\r", top, static_cast<unsigned>(info.uordblks), "used");
  ConPrint("%p %7u    %s\n\r", top, static_cast<unsigned>(info.fordblks), "free");
  ConPrint("%p %7u    %s\n\r", static_cast<void*>(nullptr), static_cast<unsigned>(info.hblkhd), "used");
  ConPrint("TOTAL BYTES: %ld\n\r\n\r", static_cast<long>(info.uordblks + info.fordblks + info.hblkhd));
}

// The directory navigator in tree mode; the chosen directory becomes the
// current one and the one shells start in.
void ChangeDirectory() {
  std::string path = DirCurrent();
  std::string result;
  if (Navigate(path, 4, result, MenuColorsFromConfig()) != 0) return;
  if (DirChange(path)) WorkDir = DirCurrent();
}

// RUN SCRIPT: a name written into the command ("RUN SCRIPT LOGON.CMD")
// runs with the parameters last typed; otherwise the name and the
// parameters are asked for, the last ones offered.  ESC at either prompt
// abandons the command.
void RunScriptCommand(const std::string& text, const std::string& original) {
  if (text.size() > 11) {
    gCommands.scriptName = original.substr(11, 80);
  } else {
    char name[81], parameter[81];
    std::snprintf(name, sizeof name, "%s", gCommands.scriptName.c_str());
    HelpLineShow("\xB1 Type the full script file name to run                 \xB1 ESC to abort script \xB1");
    if (Prompt(name, "Script to run", 10) != 0) return;
    gCommands.scriptName = name;
    std::snprintf(parameter, sizeof parameter, "%s", gCommands.scriptParameter.c_str());
    HelpLineShow("\xB1 Type a parameter string for this script, or ENTER     \xB1 ESC to abort script \xB1");
    if (Prompt(parameter, "Script parameter", 10) != 0) return;
    gCommands.scriptParameter = parameter;
  }
  RunScript(gCommands.scriptName, gCommands.scriptParameter);
}

void Status() {
  Config& cfg = gConfig;
  cfg.Display.StatusLine = cfg.Display.StatusLine ? 0 : 1;
  ScreenRelayout();
}

// The settings whose change needs the line opened again.
struct LineSettings {
  int16_t port, parity, dataBits, stopBits, xonXoff, rtsCts;
  int32_t speed;
  bool operator==(const LineSettings&) const = default;
};

LineSettings CurrentLineSettings() {
  const Config& cfg = gConfig;
  return {cfg.Line.Port,     cfg.Line.Parity,        cfg.Line.DataBits, cfg.Line.StopBits,
          cfg.Options.XonXoff, cfg.Line.RtsCts, cfg.Line.Speed};
}

// CONFIG: the configuration screen (the first-run dialogue when KR.CFG has
// gone), then the record as saved is read back and what changed is acted
// on: the line mode, the line, the translate tables, the emulation and the
// status line.
void Configure() {
  Config& cfg = gConfig;
  LineSettings before = CurrentLineSettings();
  int16_t statusLine = cfg.Display.StatusLine;
  if (ConfigExists())
    ConfigMenus();
  else
    FirstRunSetup({DefaultEditor(), cfg.Display.ScreenRows});
  ConfigLoad();
  if (gLinesChanged) {
    RunCommand("LINES");
    gLinesChanged = false;
  }
  if (!(CurrentLineSettings() == before)) ReopenPort();
  XlateLoadBoth();
  EmuSelect(cfg.Options.Emulation);
  if (cfg.Display.StatusLine != statusLine) {
    cfg.Display.StatusLine = statusLine;
    RunCommand("STATUS");
    VsClear();
  }
}

// CONFIGEMU: the emulation menu, then the terminal area laid out afresh so
// that the emulation starts on a clean screen.
void ConfigureEmulation() {
  const Config& cfg = gConfig;
  EmulationMenu();
  EmuSelect(cfg.Options.Emulation);
  ScreenRelayout();
  EmuSelect(cfg.Options.Emulation);
}

}  // namespace

// The line opened again with the configured settings; a speed the line
// cannot take is told in the terminal area.
void ReopenPort() {
  const Config& cfg = gConfig;
  PortOpen(cfg.Line.Port, cfg.Line.Speed, cfg.Line.Parity, cfg.Line.DataBits, cfg.Line.StopBits);
  if (std::string notice = PortSpeedNotice(); !notice.empty()) TerminalMessage((notice + "\n\r").c_str());
  PortFlush();
  PortSetXonXoff(cfg.Options.XonXoff);
}

void CommandNotAvailable(const char* name) {
  char text[80];
  int length = std::snprintf(text, sizeof text, " %.30s is not available in this version", name);
  PopupOpen("Not available", 1, length + 1);
  ConPrint("%s", text);
  PopupWait(4);
  PopupClose();
}

void RunCommand(const char* input) {
  std::string text(input ? input : "");
  if (text.size() > 80) text.resize(80);
  // Names match in any case; a command line for the shell keeps its own.
  const std::string original = text;
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  Config& cfg = gConfig;

  // The status row is kept so pop-ups drawn over it leave no trace.
  int savedRow = cfg.Display.ScreenRows;
  std::vector<uint8_t> saved(80 * 2);
  ConReadRect(1, savedRow, 80, savedRow, saved.data());

  // A command chosen on the help screen replaces the text; only the caller's
  // own text keeps its letter case for the shell.
  bool chosenOnHelpScreen = false;
  if (text == "HELPSCREEN") {
    text = KeyHelpScreen();
    chosenOnHelpScreen = true;
  }
  if (StartsWith(text, "RUN SCRIPT")) RunScriptCommand(text, original);
  if (text == "LEARN SCRIPT") {
    if (gScriptHooks.learnCommand)
      gScriptHooks.learnCommand();
    else
      CommandNotAvailable("LEARN SCRIPT");
  }
  if (text == "DIALER") SessionRunDialer();
  // The dialer keeps the password of the entry it connected last, whatever
  // started it (this command, start-up or a script's dial list).
  if (text == "PASSWORD") {
    PortSendString(DialerLogonPassword().c_str(), cfg.Options.MacroPacing);
    PortWrite(0x0D);
  }
  if (text == "SEND BREAK") {
    PopupOpen("BREAK", 1, 25);
    PortSendBreak();
    PopupWait(1);
    PopupClose();
  }
  if (text == "CHANGE DIR") ChangeDirectory();
  if (text == "CHANGE DRIVE") DriveMenu();
  if (text == "VIEW FILE") EditFile("");
  if (text == "SEND ANSI") SendAnsiColor();
  if (text == "LOG") {
    if (cfg.Options.Log)
      LogStop(0);
    else
      LogStart(true);
  }
  if (text == "PRINTER") PrinterSwitch(-1);
  if (text == "CAPTURE") CaptureStart("");
  if (text == "DUMP SCREEN") ScreenDump("");
  if (text == "HANG-UP") HangUp();
  if (text == "DOORWAY") {
    cfg.Options.Doorway = cfg.Options.Doorway ? 0 : 1;
    StatusPopup(25, " Doorway is now ", cfg.Options.Doorway ? "on" : "off");
    gCommands.helpKeyDoorway = MacroKeyForCommand("DOORWAY");
  }
  if (text == "STATUS") {
    Status();
    return;
  }
  if (text == "RECEIVE FILES") ReceiveMenu();
  if (text == "SEND FILES") SendMenu();
  if (text == "SCROLL-BAK") {
    if (cfg.Options.ScrollBack)
      ScrollbackStop();
    else
      ScrollbackReset();
    cfg.Options.ScrollBack = gScrollback.inUse ? 1 : 0;
    StatusPopup(25, " Scroll-Back is now ", cfg.Options.ScrollBack ? "on" : "off");
  }
  if (text == "SCROLL-BACK") ScrollbackView();
  if (text == "LINES") text = cfg.Display.Vga50 ? "CGA25" : "EGA43";
  if (text == "BSISDEL") {
    StatusPopup(23, " Backspace is now ", cfg.Options.BsIsDel ? "BS" : "DEL");
    cfg.Options.BsIsDel = cfg.Options.BsIsDel ? 0 : 1;
    XlateSetBackspaceIsDel(cfg.Options.BsIsDel != 0);
  }
  if (text == "EGA43") SetLines(true);
  if (text == "CGA25") SetLines(false);
  if (text == "EXIT") Exit();
  if (StartsWith(text, "ECHO")) {
    cfg.Options.Echo = PresetForArgument(text, 5, cfg.Options.Echo);
    cfg.Options.Echo = cfg.Options.Echo ? 0 : 1;
    StatusPopup(32, " ECHO is now ", cfg.Options.Echo ? "on [Half DupleX]" : "off [Full DupleX]");
  }
  if (StartsWith(text, "LINEFEEDS")) {
    cfg.Options.LineFeeds = PresetForArgument(text, 10, cfg.Options.LineFeeds);
    cfg.Options.LineFeeds = cfg.Options.LineFeeds ? 0 : 1;
    StatusPopup(25, " LINEFEEDS are now ", cfg.Options.LineFeeds ? "on" : "off");
  }
  if (text == "HEAPWALK") HeapWalk();
  if (text == "CONFIGEMU") {
    ConfigureEmulation();
    // OS2You's remote keyboard sends control characters XON/XOFF would eat.
    if (cfg.Options.XonXoff == 1 && cfg.Options.Emulation == 2) text = "XFLOW";
  }
  if (StartsWith(text, "XFLOW")) {
    cfg.Options.XonXoff = PresetForArgument(text, 6, cfg.Options.XonXoff);
    cfg.Options.XonXoff = cfg.Options.XonXoff ? 0 : 1;
    PortSetXonXoff(cfg.Options.XonXoff);
    StatusPopup(35, " XON/XOFF flow contol is now ", cfg.Options.XonXoff ? "on" : "off");
  }
  if (text == "CONFIG") Configure();
  if (text == "CLRSCR") {
    VsSetForeground(cfg.Colors.TerminalFg);
    VsSetBackground(cfg.Colors.TerminalBg);
    VsClear();
  }
  if (text == "PORTCONFIG") {
    PortMenu();
    ReopenPort();
  }
  if (text == "KEYCONFIG" || text == "XLATETABLES") {
    MacroMenu();
    XlateLoadBoth();
  }
  if (text == "MACROCONFIG") MacroEditor();
  if (StartsWith(text, "DOS")) ShellEscape(chosenOnHelpScreen ? text.substr(3) : original.substr(3));

  // After a change of line mode the saved row is no longer the status row.
  if (cfg.Display.StatusLine && cfg.Display.ScreenRows == savedRow)
    ConWriteRect(1, savedRow, 80, savedRow, saved.data());
}
