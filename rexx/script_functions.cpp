// The external functions scripts call.  A script runs on the command thread
// while the terminal is paused, so these functions own the emulation, the
// virtual screen and the receive queue; FindKR and WaitTimeKR let the display
// thread run while they wait and pause it again before they return.  Every
// wait polls the halt request in short slices: the interpreter stops the
// script only once the function has returned.
#include "rexx/script_functions.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "capture/capture_state.h"
#include "config/config.h"
#include "core/mouse.h"
#include "core/receive_filter.h"
#include "core/session.h"
#include "core/terminal.h"
#include "dialer/dialer.h"
#include "dialer/phone_book_screen.h"
#include "emulation/emulation.h"
#include "keys/macro_file.h"
#include "keys/macro_run.h"
#include "keys/translate_tables.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "rexx/script_run.h"
#include "rexx/script_settings.h"
#include "rexx/script_state.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/virtual_screen.h"
#include "transfer/front_end.h"

namespace {

using Args = std::vector<std::string>;

// Texts shown or sent by DispKR, SendKR and DiseKR are cut to this length
// before they are decoded.
constexpr size_t kTextLimit = 255;
constexpr size_t kWatchTextLimit = 80;
constexpr int kDefaultStringMax = 78;
constexpr int kSlice = 20;  // ms between looks at the halt request
constexpr uint16_t kEscapeKey = 0x011B;

enum Source { kKeyboard = 1, kPort = 2, kBoth = kKeyboard | kPort };

bool Halted() { return gScript.haltRequested.load(); }

// Sleeps ms milliseconds, or less when the script is halted meanwhile.
void ScriptSleep(long ms) {
  uint32_t start = ClockMs();
  while (!Halted()) {
    long left = ms - static_cast<long>(ClockMs() - start);
    if (left <= 0) return;
    SleepMs(static_cast<int>(std::min<long>(left, kSlice)));
  }
}

// Shows bytes on the terminal screen through the emulation, as if received.
void Show(const std::string& text) {
  for (char c : text) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  EmuFlush();
}

void ShowReceived(uint8_t byte) {
  EmuReceive(byte, static_cast<uint8_t>(InXlate[byte] & 0xFF));
  EmuFlush();
}

void Send(const std::string& text) {
  for (char c : text) PortWrite(static_cast<uint8_t>(c));
}

// The second half of an extended key: the key functions hand out its
// character code (0) first and its scan code on the next read.
int gPendingScan = -1;

// One character from the source, shown on the screen (and sent back with
// echo-back); -1 when the time-out passed or the script was halted.
int ReadChar(int source) {
  if (gScript.localOnly) source = kKeyboard;
  uint32_t start = ClockMs();
  for (;;) {
    int c = -1;
    bool fromPort = false;
    if (source & kKeyboard) {
      uint16_t code = 0;
      if (gPendingScan >= 0) {
        c = gPendingScan;
        gPendingScan = -1;
      } else if (KeyboardRead(&code, 0)) {
        c = code & 0xFF;
        // The enhanced keyboard's cursor block gives 0xE0 where others give 0.
        if ((code >> 8) != 0 && (c == 0 || c == 0xE0)) {
          c = 0;
          gPendingScan = code >> 8;
        }
      }
    }
    if (c < 0 && (source & kPort) && PortAvailable() > 0) {
      uint8_t byte = 0;
      if (PortReadBlock(&byte, 1) == 1) {
        c = byte;
        fromPort = true;
      }
    }
    if (c >= 0) {
      if (gScript.echoBack && (source & kPort)) PortWrite(static_cast<uint8_t>(c));
      if (fromPort)
        ShowReceived(static_cast<uint8_t>(c));
      else
        Show(std::string(1, static_cast<char>(c)));
      return c;
    }
    long limit = static_cast<long>(gScript.timeout) * 1000;
    if (Halted() || (limit > 0 && static_cast<long>(ClockMs() - start) > limit)) return -1;
    SleepMs(kSlice);
  }
}

// The keyboard-only string read: the line editor at the terminal's cursor.
// A halt ends the edit as Escape would (a key is put in the queue for it).
std::string ReadLineLocal(const std::string& initial, int maxLength) {
  VsFlush();
  int column = VsWhereX(), row = VsWhereY();
  int width = std::max(1, std::min(maxLength, 81 - column));
  std::vector<char> text(std::max(static_cast<size_t>(maxLength), initial.size()) + 1, '\0');
  std::memcpy(text.data(), initial.data(), initial.size());

  ConsoleState saved = gConsole;
  ConWindow(1, 1, 80, gVirtualScreen.rows);
  ConGotoXY(column, row);
  std::atomic<bool> editing{true};
  std::thread haltWatch([&editing] {
    while (editing && !Halted()) SleepMs(kSlice);
    if (editing) KeyboardPush(kEscapeKey);
  });
  static const int32_t kExitScans[] = {28, 224, 1, kListEnd};  // Enter, keypad Enter, Escape
  static const int32_t kExitChars[] = {13, 27, kListEnd};
  LineEdit(text.data(), maxLength, width, nullptr, kExitScans, kExitChars, static_cast<int>(initial.size()));
  editing = false;
  haltWatch.join();
  ConWindow(saved.left, saved.top, saved.right, saved.bottom);
  ConGotoXY(saved.column, saved.row);
  ConSetAttribute(saved.attribute);

  // The edited text goes into the virtual screen as well, where the field
  // was drawn, so that the screen thread keeps showing it.
  std::string result(text.data());
  std::string cells = result.substr(0, static_cast<size_t>(width));
  cells.resize(static_cast<size_t>(width), ' ');
  VsGotoXY(column, row);
  VsPutBytes(reinterpret_cast<const uint8_t*>(cells.data()), static_cast<int>(cells.size()));
  VsGotoXY(std::min(81, column + static_cast<int>(std::min(result.size(), cells.size()))), row);
  return result;
}

// A string read from the port or from keyboard and port: the default is sent
// and shown, characters are read until Enter; "TIMEOUT" when the time-out
// passes, the string as it stands when the script is halted.
std::string ReadLine(int source, const std::string& initial, int maxLength) {
  if (gScript.localOnly || source == kKeyboard) return ReadLineLocal(initial, maxLength);
  Send(initial);
  Show(initial);
  std::string line = initial;
  for (;;) {
    int c = ReadChar(source);
    if (c < 0) return Halted() ? line : "TIMEOUT";
    if (c == 0) {
      // An extended key or a received NUL byte is no part of a line.
      gPendingScan = -1;
      continue;
    }
    if (c == '\r') return line;
    if (c == '\b') {
      if (line.empty()) {
        Show(" ");
        Send(" ");
      } else {
        line.pop_back();
        Send(" ");
        Show(" \b");
        Send("\b");
      }
      continue;
    }
    if (static_cast<int>(line.size()) < maxLength) {
      line += static_cast<char>(c);
    } else {
      Send("\b \b");
      Show("\b \b");
    }
  }
}

std::string StringRead(int source, const Args& a, std::string* result) {
  std::string initial = a.size() > 0 ? a[0] : std::string();
  long maxLength = a.size() > 1 ? ScriptNumber(a[1]) : 0;
  if (maxLength <= 0) maxLength = kDefaultStringMax;
  maxLength = std::min<long>(maxLength, 4096);
  return *result = ReadLine(source, initial, static_cast<int>(maxLength));
}

std::string KeyRead(int source) {
  int c = ReadChar(source);
  return std::string(1, c < 0 ? '\0' : static_cast<char>(c));
}

std::string Limited(const std::string& text) { return CaretDecode(text.substr(0, kTextLimit)); }

void DisplayText(const std::string& decoded) { Show(decoded); }

void SendText(const std::string& decoded) {
  if (gScript.localOnly) return;
  for (char c : decoded) {
    if (gScript.pacing > 0) ScriptSleep(gScript.pacing);
    if (Halted()) return;
    PortWrite(static_cast<uint8_t>(c));
  }
}

std::string FindText(const Args& a) {
  gWatch.count = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    std::string decoded = CaretDecode(a[i].substr(0, kWatchTextLimit));
    std::memset(gWatch.strings[i], 0, sizeof gWatch.strings[i]);
    std::memcpy(gWatch.strings[i], decoded.data(), std::min(decoded.size(), sizeof gWatch.strings[i] - 1));
  }
  gWatch.count = static_cast<int>(a.size());
  int found = WatchWait(gScript.timeout);
  // The display thread may still be finishing a batch: only the pause waits
  // until it has parked.
  TerminalPause();
  return found < 0 ? std::string("TIMEOUT") : std::string(gWatch.strings[found]);
}

// The first of the protocol table's rows whose hot key is the letter's
// first character, both upper-cased; -1 when none is.
int ProtocolRow(const std::string& letter) {
  if (letter.empty()) return -1;
  int wanted = std::toupper(static_cast<unsigned char>(letter[0]));
  for (int i = 0; i < kProtocolCount; ++i) {
    char hotkey = gConfig.ExternalProtocols[i].Hotkey;
    if (hotkey != '\0' && std::toupper(static_cast<unsigned char>(hotkey)) == wanted) return i;
  }
  return -1;
}

std::string Transfer(bool send, const Args& a) {
  int row = ProtocolRow(a[0]);
  if (row < 0) return "0";
  std::string list = a[1];
  if (!send && list.empty()) list = CONFIG_TEXT(gConfig.Options.DownloadDir);
  // An empty list would make the front end ask; a script's download with no
  // download directory goes to the current one.
  if (!send && list.empty()) list.assign(1, '.');
  gScript.transferList = list;
  gTransfer.scriptPath = list;
  int failed = send ? SendFiles(row) : ReceiveFiles(row);
  gTransfer.scriptPath.clear();
  gScript.transferList.clear();
  return failed == 0 ? "1" : "0";
}

// A whole number, blanks around it allowed.
bool WholeNumber(const std::string& text, int* value) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  size_t last = text.find_last_not_of(' ');
  std::string t = text.substr(first, last - first + 1);
  size_t digits = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (digits == t.size() || t.size() - digits > 9) return false;
  for (size_t i = digits; i < t.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  *value = std::stoi(t);
  return true;
}

bool SameText(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

[[noreturn]] void ExitScript(const Args& a) {
  int status = 0;
  if (a.size() == 1 && !SameText(a[0], "DTRUP")) {
    PortDropDtr();
    if (!WholeNumber(a[0], &status)) status = 0;
  }
  SessionCloseDown();
  ExitProgram(status);
}

void WaitForTime(long hour, long minute) {
  RxGate.Post();
  KeyGate.Post();
  while (!Halted() && !ExitRequested) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    if (local.tm_hour == hour && local.tm_min == minute) break;
    uint16_t key = 0;
    if (KeyboardPeek(&key))
      ReadKeyAndAct();
    else
      SleepMs(15);
  }
  TerminalPause();
}

// Codes outside the colour numbers are taken as the attribute takes them:
// the low four bits of the foreground, the low three of the background.
std::string AnsiColor(long foreground, long background) {
  int fg = static_cast<int>(((foreground % 16) + 16) % 16);
  int bg = static_cast<int>(((background % 8) + 8) % 8);
  Send(AnsiColorSequence(fg, bg));
  return "";
}

void DumpScreen(const std::string& name) {
  std::string file = name.empty() ? CONFIG_TEXT(gConfig.Options.DumpFile) : name;
  if (file.empty()) return;  // an empty name would make the dump ask
  VsFlush();
  ScreenDump(file);
}

std::string HangUp() {
  PortHangUp();
  if (PortModemStatus() & kSignalCarrier) {
    std::string command = CONFIG_TEXT(gConfig.Modem.HangupCommand);
    PortSendString(command.c_str(), 10);
    ScriptSleep(900);
  }
  ScriptSleep(100);
  return (PortModemStatus() & kSignalCarrier) ? "0" : "1";
}

// The macro of that name as if its key had been pressed: its text runs, or a
// key without a text sends its character.
std::string DoMacro(const std::string& name) {
  MacroRecord* record = MacroFindByName(name.c_str());
  if (!record) return "NOT FOUND";
  std::string text(record->Text, strnlen(record->Text, sizeof record->Text));
  uint16_t code = 0;
  std::memcpy(&code, &record->KeyCode, sizeof code);
  if (!text.empty()) {
    int mouseMode = MouseGetMode();
    MouseSetMode(0);
    MacroRun(text.c_str());
    MouseSetMode(mouseMode);
  } else if (uint16_t o = OutXlate[code & 0xFF]; o != 0) {
    PortSendTyped(static_cast<uint8_t>(o));
  }
  return "";
}

bool Count(const Args& a, size_t low, size_t high) { return a.size() >= low && a.size() <= high; }

std::vector<RexxFunctionEntry> Build() {
  std::vector<RexxFunctionEntry> f;
  auto add = [&f](const char* name, RexxFunctionBody body) { f.push_back({name, std::move(body)}); };
  add("SetKR", [](const Args& a, std::string* r) {
    if (a.size() < 2) return false;
    ScriptSetSetting(a[0], a[1], a.size() > 2 ? &a[2] : nullptr);
    r->clear();
    return true;
  });
  add("GetKR", [](const Args& a, std::string* r) {
    if (a.empty()) return false;
    *r = ScriptGetSetting(a[0]);
    return true;
  });
  add("DispKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    DisplayText(Limited(a[0]));
    r->clear();
    return true;
  });
  add("SendKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    SendText(Limited(a[0]));
    r->clear();
    return true;
  });
  add("DiseKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    std::string text = Limited(a[0]);
    DisplayText(text);
    SendText(text);
    r->clear();
    return true;
  });
  add("FindKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, kWatchMax)) return false;
    *r = FindText(a);
    return true;
  });
  add("GetKeyKR", [](const Args& a, std::string* r) {
    if (!a.empty()) return false;
    *r = KeyRead(kBoth);
    return true;
  });
  add("GetKeyLocalKR", [](const Args& a, std::string* r) {
    if (!a.empty()) return false;
    *r = KeyRead(kKeyboard);
    return true;
  });
  add("GetKeyRemoteKR", [](const Args& a, std::string* r) {
    if (!a.empty()) return false;
    *r = KeyRead(kPort);
    return true;
  });
  add("GetStrKR", [](const Args& a, std::string* r) {
    if (!Count(a, 0, 2)) return false;
    StringRead(kBoth, a, r);
    return true;
  });
  add("GetStrLocalKR", [](const Args& a, std::string* r) {
    if (!Count(a, 0, 2)) return false;
    StringRead(kKeyboard, a, r);
    return true;
  });
  add("GetStrRemoteKR", [](const Args& a, std::string* r) {
    if (!Count(a, 0, 2)) return false;
    StringRead(kPort, a, r);
    return true;
  });
  add("DialKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    PhoneBookScreen(a[0].c_str());
    std::string script = DialerTakeConnectScript();
    if (!script.empty()) {
      // The entry's script runs once this one has stopped.
      gTerminal.connectScript = script;
      gScript.chainPending = true;
      ScriptRequestHalt();
    }
    r->clear();
    return true;
  });
  add("ClrscrKR", [](const Args& a, std::string* r) {
    if (!a.empty()) return false;
    VsSetForeground(gConfig.Colors.TerminalFg);
    VsSetBackground(gConfig.Colors.TerminalBg);
    VsClear();
    r->clear();
    return true;
  });
  add("SendFilesKR", [](const Args& a, std::string* r) {
    if (!Count(a, 2, 2)) return false;
    *r = Transfer(true, a);
    return true;
  });
  add("ReceiveFilesKR", [](const Args& a, std::string* r) {
    if (!Count(a, 2, 2)) return false;
    *r = Transfer(false, a);
    return true;
  });
  add("ExitKR", [](const Args& a, std::string*) {
    if (!Count(a, 0, 1)) return false;
    ExitScript(a);
  });
  add("DelayKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    ScriptSleep(ScriptNumber(a[0]));
    r->clear();
    return true;
  });
  add("SleepKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    ScriptSleep(ScriptNumber(a[0]) * 1000);
    r->clear();
    return true;
  });
  add("WaitTimeKR", [](const Args& a, std::string* r) {
    if (!Count(a, 2, 2)) return false;
    WaitForTime(ScriptNumber(a[0]), ScriptNumber(a[1]));
    r->clear();
    return true;
  });
  add("SendBreakKR", [](const Args& a, std::string* r) {
    if (!a.empty()) return false;
    PortSendBreak();
    r->clear();
    return true;
  });
  add("AnsiColorKR", [](const Args& a, std::string* r) {
    if (!Count(a, 2, 2)) return false;
    *r = AnsiColor(ScriptNumber(a[0]), ScriptNumber(a[1]));
    return true;
  });
  add("DumpScreenKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    DumpScreen(a[0]);
    r->clear();
    return true;
  });
  add("LogKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    LogWrite(a[0].c_str());
    r->clear();
    return true;
  });
  add("FlushBufferKR", [](const Args& a, std::string* r) {
    if (!a.empty()) return false;
    PortFlush();
    r->clear();
    return true;
  });
  add("HangUpKR", [](const Args& a, std::string* r) {
    if (!a.empty()) return false;
    *r = HangUp();
    return true;
  });
  add("DoMacroKR", [](const Args& a, std::string* r) {
    if (!Count(a, 1, 1)) return false;
    *r = DoMacro(a[0]);
    return true;
  });
  return f;
}

}  // namespace

const std::vector<RexxFunctionEntry>& ScriptFunctions() {
  static const std::vector<RexxFunctionEntry> functions = Build();
  return functions;
}
