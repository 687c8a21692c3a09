// The modem menu of the configuration screen and the two menus it opens: the
// line settings of the port and the modem's command and answer strings.  The
// port, data bits, parity and stop bits are shown as words through texts this
// file owns; every other item points straight at its record field.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "config/config.h"
#include "setup/config_menus.h"
#include "setup/first_run.h"

namespace {

// The texts shown for the word-valued line settings; refreshed from the
// record each time the port menu is built.  The screen runs on one thread.
char gPortText[8];
char gDataBitsText[8];
char gParityText[8];
char gStopBitsText[8];

// Adapters to the menu's one callback shape, void(void*). The three openers ignore their argument.
// PortAction and the three after it cast the argument back to the char buffer that each word item
// of the port menu is added with, so the setting and its shown word change together.
void OpenPortMenu(void*) { PortMenu(); }
void OpenModemCommandsMenu(void*) { ModemCommandsMenu(); }
void OpenInstallModem(void*) { InstallModem(); }
void PortAction(void* text) { CyclePort(static_cast<char*>(text)); }
void DataBitsAction(void* text) { ToggleDataBits(static_cast<char*>(text)); }
void ParityAction(void* text) { CycleParity(static_cast<char*>(text)); }
void StopBitsAction(void* text) { ToggleStopBits(static_cast<char*>(text)); }

// Texts are cut to the 8 bytes a text buffer holds.
void SetText(char* text, const std::string& value) {
  // Seven bytes plus the NUL fill an 8-byte buffer: a port of 123 gives "COM123:" exactly, while
  // -1000 would be cut to "COM-100".
  size_t n = std::min<size_t>(value.size(), 7);
  std::memcpy(text, value.data(), n);
  text[n] = '\0';
}

void NumberText(char* text, int value) { SetText(text, std::to_string(value)); }

const ConfigMenuFrame kModemFrame{1, 2, 25, 7, 23, 0, 2, 24, 2, 7, true, false};
const ConfigMenuFrame kPortFrame{10, 4, 45, 13, 32, 0, 11, 42, 4, 13, false, true};
const ConfigMenuFrame kModemCommandsFrame{10, 5, 68, 18, 56, 0, 11, 66, 5, 18, false, true};

}  // namespace

// ---- The word-valued line settings -----------------------------------------

void PortText(char* text) {
  // Port 9 shows as the word Pipe and any other number as COMn:; for example, 3 gives "COM3:",
  // which fills the item's width of 5.
  int port = gConfig.Line.Port;
  SetText(text, port == 9 ? std::string("Pipe") : "COM" + std::to_string(port) + ":");
}

void DataBitsText(char* text) { NumberText(text, gConfig.Line.DataBits); }

void ParityText(char* text) {
  static const char* const kNames[] = {"None", "Even", "Odd"};
  int parity = gConfig.Line.Parity;
  if (parity >= 0 && parity <= 2)
    SetText(text, kNames[parity]);
  else
    NumberText(text, parity);
}

void StopBitsText(char* text) { NumberText(text, gConfig.Line.StopBits); }

void CyclePort(char* text) {
  int port = gConfig.Line.Port;
  // Steps 1 to 9 and wraps to 1. Any value outside 1..8, including 9, 0 or a negative one read
  // from the record, restarts at 1. The text is rebuilt afterwards so the shown word follows the
  // record.
  gConfig.Line.Port = static_cast<int16_t>(port >= 1 && port < 9 ? port + 1 : 1);
  PortText(text);
}

void ToggleDataBits(char* text) {
  // The shown value decides: 7 becomes 8, anything else 7.
  gConfig.Line.DataBits = static_cast<int16_t>(std::atoi(text) == 7 ? 8 : 7);
  DataBitsText(text);
}

void CycleParity(char* text) {
  int parity = gConfig.Line.Parity;
  // Steps None, Even, Odd (0, 1, 2) and wraps to None. A stray value such as 5, which ParityText
  // shows as the number "5", goes straight to 0.
  gConfig.Line.Parity = static_cast<int16_t>(parity >= 0 && parity < 2 ? parity + 1 : 0);
  ParityText(text);
}

void ToggleStopBits(char* text) {
  int stopBits = gConfig.Line.StopBits;
  // Only 1 becomes 2; 2 and any stray value such as 0 become 1.
  gConfig.Line.StopBits = static_cast<int16_t>(stopBits == 1 ? 2 : 1);
  StopBitsText(text);
}

// ---- The menus ---------------------------------------------------------------

ConfigMenuPage ModemMenuPage() {
  // Every item of this menu opens another menu, so they all share this one edit help line, and the
  // separator takes it too.
  const std::string edit = "\xB1 ARROWS=move \xB1";
  ConfigMenuPage page;
  const char* port = " Port Configuration...";
  page.Add(port, 21, 0, 0, HotPosition(port, 'P'), 'f', OpenPortMenu, nullptr,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Port configuration menu", edit);
  const char* commands = " Modem Commands...";
  page.Add(commands, 21, 0, 0, HotPosition(commands, 'M'), 'f', OpenModemCommandsMenu, nullptr,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Modem commands menu", edit);
  page.Blank("\xB1 ESC=last menu \xB1 ARROWS=move \xB1", edit);
  const char* install = " Install new modem...";
  page.Add(install, 21, 0, 0, HotPosition(install, 'I'), 'f', OpenInstallModem, nullptr,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Install new modem setup", edit);
  return page;
}

int32_t ModemMenu() {
  ConfigMenuPage page = ModemMenuPage();
  // Unlike PortMenu and ModemCommandsMenu, this passes the run's result on to the caller.
  return ConfigMenuRun(kModemFrame, page);
}

ConfigMenuPage PortMenuPage() {
  // The texts are rebuilt from the record on each build, since the record may have changed since
  // the menu was last open; without this the items would show stale words.
  PortText(gPortText);
  DataBitsText(gDataBitsText);
  ParityText(gParityText);
  StopBitsText(gStopBitsText);

  // Numbers of the packed record are handed to the items only as untyped
  // addresses; the menus read and write them byte-wise.
  LineBlock& line = gConfig.Line;
  ConfigMenuPage page;
  struct Word {
    const char* label;
    char hot;
    void (*action)(void*);
    char* text;
    int width;
    const char* help;
  };
  // Each word item shows and edits the same width and carries its action and its text buffer. The
  // widths are 5 for the port ("COM1:", "Pipe"), 1 for data and stop bits, and 4 for the parity
  // words.
  auto word = [&page](const Word& w) {
    page.Add(w.label, 20, w.width, w.width, HotPosition(w.label, w.hot), 'f', w.action, w.text, w.help);
  };
  word({" Comm device", 'C', PortAction, gPortText, 5,
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change communications port"});
  const char* baud = " Baud Rate";
  // The baud rate is edited in place through Speed's address, so it gets an edit help line; the
  // word items have none.
  page.Add(baud, 20, 6, 6, HotPosition(baud, 'B'), 'l', nullptr, static_cast<void*>(&line.Speed),
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change baud rate (speed)",
           "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit baud rate(speed) COMMON RATES:300,1200,2400,9600");
  word({" Data Bits", 'D', DataBitsAction, gDataBitsText, 1,
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change data bits"});
  word({" Parity", 'P', ParityAction, gParityText, 4,
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change parity - NONE, EVEN, or ODD"});
  word({" StopBits", 'S', StopBitsAction, gStopBitsText, 1,
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change number of stop bits (1 or 2)"});
  page.Blank("\xB1 ESC=last menu \xB1 ARROWS=move \xB1");
  const char* locked = " Locked Port";
  page.Add(locked, 20, 3, 0, HotPosition(locked, 'L'), 'o', nullptr, static_cast<void*>(&line.LockedPort),
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Toggle locked baud rate on or off");
  const char* pipe = " Named pipe";
  // PipeName is a character field and is passed without a cast. It is shown 10 wide but can be
  // edited to 60 bytes.
  page.Add(pipe, 20, 10, 60, HotPosition(pipe, 'N'), 's', nullptr, line.PipeName,
           "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change pipe name",
           "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit pipe name");
  return page;
}

void PortMenu() {
  ConfigMenuPage page = PortMenuPage();
  ConfigMenuRun(kPortFrame, page);
}

ConfigMenuPage ModemCommandsMenuPage() {
  ModemBlock& modem = gConfig.Modem;
  ConfigMenuPage page;
  // One modem string: label, hot letter, field, largest edit length, what
  // the help line changes and what the edit help line edits.
  auto text = [&page](const char* label, char hot, char* field, int editLength, const std::string& change,
                      const std::string& edit) {
    // Every modem string is shown 30 wide after a 25-wide label. editLength caps typing at 60 for
    // the init string and 30 for the rest, and both help lines are built from the given phrases.
    page.Add(label, 25, 30, editLength, HotPosition(label, hot), 's', nullptr, field,
             "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change " + change,
             "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit " + edit);
  };
  text(" Modem Initialization", 'I', modem.ModemInit, 60, "modem initialization string",
       "modem initialization string");
  text(" Modem Dial Prefix", 'D', modem.DialPrefix, 30, "modem dial prefix", "modem dial prefix string");
  text(" Modem Dial Postfix", 'P', modem.DialSuffix, 30, "modem dial postfix", "modem dial postfix string");
  text(" Modem Hangup Command", 'H', modem.HangupCommand, 30, "modem hangup string", "modem hangup string");
  page.Blank("\xB1 ESC=last menu \xB1 ARROWS=move");
  text(" CONNECT message     ", 'C', modem.ConnectMessage, 30, "message modem returns upon connect",
       "modem returns upon connecting");
  // The four no-connect strings get hot keys '1' to '4' and share one phrase for both help lines;
  // the second item's, for example, is "unable to connect message #2".
  char* noConnect[] = {modem.NoConnect1, modem.NoConnect2, modem.NoConnect3, modem.NoConnect4};
  static const char* const kNoConnectLabels[] = {" Unable to connect #1", " Unable to connect #2",
                                                 " Unable to connect #3", " Unable to connect #4"};
  for (int i = 0; i < 4; ++i) {
    std::string what = "unable to connect message #" + std::to_string(i + 1);
    text(kNoConnectLabels[i], static_cast<char>('1' + i), noConnect[i], 30, what, what);
  }
  page.Blank("\xB1 ESC=last menu \xB1 ARROWS=move");
  text(" Modem error message ", 'e', modem.ModemError, 30, "modem error message", "modem error message");
  return page;
}

void ModemCommandsMenu() {
  ConfigMenuPage page = ModemCommandsMenuPage();
  ConfigMenuRun(kModemCommandsFrame, page);
}
