// The dialer: places calls to the marked entries in turn through a
// Hayes-style modem, reads the modem's answer lines, redials until one entry
// connects or the user stops, and sets the program up for the entry that
// connected.  Nothing is written to the phone book file here; the phone book
// screen saves the counted call when it closes.
#include "dialer/dialer.h"

#include <cctype>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "capture/capture_state.h"
#include "config/config.h"
#include "dialer/dial_panel.h"
#include "dialer/phone_book_screen.h"
#include "emulation/emulation.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "transfer/front_end.h"

DialerState gDialer;

namespace {

// One cycle of the answer wait lasts up to kCycleSteps steps, together a
// second, so that the answer timer counts the seconds ConnectTimeout gives.
// The redial wait's seconds are made of the same steps.
constexpr int kCycleSteps = 40;
constexpr int kCycleStepMs = 25;
// The answer line ends when no byte follows within this pause.
constexpr int kAnswerPauseMs = 100;
constexpr size_t kAnswerMax = 80;
// Between the two carriage returns that make the modem abandon a call.
constexpr int kAbandonGapMs = 250;
constexpr uint8_t kEsc = 27;

const char kDialHelp[] =
    "\xB1 [+/-] increase/decrease time \xB1 [U]nmark \xB1 <Space>skip/cycle \xB1 <ESC>stop dial \xB1";
const char kPauseHelp[] = "\xB1 Pausing before dialing the next number \xB1 ESC to quit dialing                 \xB1";

void Pause(int ms) {
  if (gDialer.sleep)
    gDialer.sleep(ms);
  else
    SleepMs(ms);
}

bool KeyWaiting() {
  uint16_t code = 0;
  return KeyboardPeek(&code);
}

// The character of the next key (0 for keys without one).
uint8_t TakeKey() { return static_cast<uint8_t>(GetKey(0) & 0xFF); }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

struct tm Now() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return local;
}

bool AnyMarked() {
  for (int slot = 0; slot <= gPhoneBook.lastSlot; ++slot)
    if (gPhoneBook.marks[slot] != kUnmarked) return true;
  return false;
}

// A carriage return, a pause and another make the modem abandon the call.
void AbandonCall() {
  PortSendCr();
  Pause(kAbandonGapMs);
  PortSendCr();
}

// Reads one answer line of the modem onto the panel's modem row: printable
// bytes are shown and kept, others dropped; a carriage return, 80 characters
// or a pause with nothing more to read ends it.
std::string ReadAnswerLine() {
  DialPanelAnswerStart();
  std::string line;
  while (line.size() < kAnswerMax) {
    if (PortAvailable() <= 0) {
      Pause(kAnswerPauseMs);
      if (PortAvailable() <= 0) break;
    }
    const uint8_t byte = PortReadByte();
    if (byte == '\r') break;
    if (byte < 32) continue;
    DialPanelAnswerChar(static_cast<char>(byte));
    line += static_cast<char>(byte);
  }
  return line;
}

// Waits up to one cycle until a byte is received or a key is pressed.
void AwaitByteOrKey() {
  for (int step = 0; step < kCycleSteps; ++step) {
    if (PortAvailable() > 0 || KeyWaiting()) return;
    Pause(kCycleStepMs);
  }
}

enum class CallEnd { Next, Stop, Connected };
struct CallResult {
  CallEnd end = CallEnd::Next;
  std::string answer;  // the answer line that announced the connection
};

// One call: the panel for the slot, the line set to the entry's settings,
// the number dialled, and the answer wait with its keys.
CallResult PlaceCall(int slot, int attempt) {
  Config& cfg = gConfig;
  PhoneEntry& entry = gPhoneBook.entries[slot];
  const std::string name = ENTRY_TEXT(entry.name);

  HelpLineShow(kDialHelp);
  gPhoneBook.current = slot;
  PhoneListDraw(true);
  DialPanelClearRow(2);
  DialPanelText(2, 2, "Dialing " + name);
  DialPanelText(56, 2, Format("Attempt %-3d", attempt));
  DialPanelMessage(gDialer.lastAttempt);
  DialPanelClock(5, Now());

  const int32_t speed = cfg.Line.LockedPort ? cfg.Line.Speed : entry.speed;
  Pause(100);
  PortOpen(cfg.Line.Port, speed, entry.parity, entry.data_bits, entry.stop_bits);
  PortFlush();
  PortSetXonXoff(cfg.Options.XonXoff);
  Pause(50);
  PortSendCr();
  PortSendCr();
  Pause(250);
  PortSendString(cfg.Modem.DialPrefix, cfg.Options.DialPacing);
  // The number is upper-cased in place; a field read from a damaged file
  // still ends inside its 41 bytes.
  entry.number[sizeof entry.number - 1] = '\0';
  DialNumber(entry.number);
  PortSendString(cfg.Modem.DialSuffix, cfg.Options.DialPacing);

  int timer = cfg.Options.ConnectTimeout + 2;
  bool decided = false;
  bool stop = false;
  std::string message;
  for (;;) {
    const int timerAtStart = timer;
    DialPanelText(69, 2, Format("Time %03d", timer > 0 ? timer : 0));
    if (PortAvailable() > 0) {
      const std::string line = ReadAnswerLine();
      const AnswerMatch match = MatchAnswer(line, name);
      if (match.kind == AnswerKind::Connect) return {CallEnd::Connected, line};
      if (match.kind != AnswerKind::None) {
        message = match.message;
        decided = true;
      }
    }
    if (!decided && timer > 0 && PortAvailable() <= 0) AwaitByteOrKey();
    if (KeyWaiting()) {
      const uint8_t ch = TakeKey();
      if (ch == kEsc) {
        decided = stop = true;
        AbandonCall();
      } else if (ch == ' ') {
        message = "Skipped over " + name;
        decided = true;
      } else if (ch == '+') {
        timer += 5;
      } else if (ch == '-') {
        timer -= 5;
      } else if (ch == 'U' || ch == 'u') {
        gPhoneBook.marks[slot] = kUnmarked;
        message = "Removed " + name + " from the redial list";
        decided = true;
        if (!AnyMarked()) {
          stop = true;
          AbandonCall();
        }
      } else {
        ++timer;  // any other key holds the timer for this cycle
      }
    }
    --timer;
    // "-" can take the timer below zero: that counts as run out too.
    if (decided || timerAtStart <= 0) break;
  }
  if (!decided) message = "No response from " + name;
  DialPanelMessage(message);
  gDialer.lastAttempt = message;
  return {stop ? CallEnd::Stop : CallEnd::Next, ""};
}

// The pause before the next call, counted down in seconds.  True when ESC
// stopped dialling; other keys are read and ignored.
bool RedialPause() {
  for (int n = gConfig.Options.RedialWait; n >= 0; --n) {
    HelpLineShow(kPauseHelp);
    DialPanelClearRow(2);
    DialPanelText(2, 2, Format("Pausing... %d seconds", n));
    for (int step = 0; step < kCycleSteps; ++step) {
      while (KeyWaiting())
        if (TakeKey() == kEsc) return true;
      Pause(kCycleStepMs);
    }
  }
  return false;
}

// One signal step; true when a key ended the signal (the key is dropped).
bool SignalStep(int ms) {
  Pause(ms);
  if (!KeyWaiting()) return false;
  GetKey(0);
  return true;
}

// The connect signal.  The host has no tones: each group of three tones
// rings the bell once and keeps the group's timing.
void ConnectSignal(int repetitions) {
  for (int r = 0; r < repetitions; ++r) {
    if (gConfig.Options.Music) {
      Beep(1000);
      for (int tone = 0; tone < 3; ++tone)
        if (SignalStep(50) || SignalStep(20)) return;
    } else if (SignalStep(300)) {
      return;
    }
  }
}

// The entry connected: the line, emulation, duplex and protocol become the
// entry's, the call is counted, and the post-connect action is left for the
// caller.
void Connect(int slot, const std::string& answer) {
  Config& cfg = gConfig;
  PhoneEntry& entry = gPhoneBook.entries[slot];
  const std::string name = ENTRY_TEXT(entry.name);

  const int32_t speed = ConnectSpeedFromAnswer(answer, entry.speed);
  if (!cfg.Line.LockedPort) cfg.Line.Speed = speed;
  // What the remote sent right after the answer (a banner, a login prompt a
  // connect script waits for) stays; only what waits to go out is dropped.
  PortFlushOutput();
  PortOpen(cfg.Line.Port, cfg.Line.Speed, entry.parity, entry.data_bits, entry.stop_bits);
  PortSetXonXoff(cfg.Options.XonXoff);
  Pause(100);

  // The last emulation in the table whose name starts with the letter.
  int emulation = -1;
  for (int i = 0; i < EmulationTable.count; ++i)
    if (EmulationTable.names[i][0] == entry.emulation) emulation = i;
  if (emulation >= 0) {
    cfg.Options.Emulation = static_cast<int16_t>(emulation);
    EmuSelect(emulation);
  }
  cfg.Options.Echo = entry.duplex;
  gPhoneBook.selected = slot;

  const std::string connected = "Connected to " + name;
  LogWrite(connected.c_str());
  gDialer.lastAttempt = connected + ". Press any key...";
  DialPanelClearRow(4);
  DialPanelText(15, 4, Format("%-40.40s", "Connect. For terminal, press any key..."));

  // The panel is already on the display, so the pop-up that would show it is
  // a bell and the window title of the terminal the program runs in.
  const bool popup = cfg.Options.ConnectPopup != 0;
  if (popup) {
    HostSetTitle(connected.c_str());
    HostBell();
  }
  ConnectSignal(entry.script[0] != '\0' ? 3 : 7);
  if (popup) HostSetTitle("krterm");

  cfg.Line.Parity = entry.parity;
  cfg.Line.DataBits = entry.data_bits;
  cfg.Line.StopBits = entry.stop_bits;
  SelectProtocolByHotkey(entry.protocol);
  entry.total_calls = static_cast<uint16_t>(entry.total_calls + 1);
  const struct tm today = Now();
  ENTRY_SET_TEXT(entry.last_call, Format("%02d/%02d/%02d", today.tm_mon + 1, today.tm_mday, today.tm_year % 100));
  entry.changed = 1;

  gDialer.logonPassword = ENTRY_TEXT(entry.password);
  const std::string script = ENTRY_TEXT(entry.script);
  if (gPhoneBook.marks[slot] == kMarkedLearn) {
    if (gDialer.learnStarter) gDialer.learnStarter(script.c_str());
  } else {
    gDialer.connectScript = script;
  }
  gPhoneBook.marks[slot] = kUnmarked;
  DialPanelMessage(gDialer.lastAttempt);
}

}  // namespace

int Dial(int startIndex, int pageSize) {
  Config& cfg = gConfig;
  PhoneBook& book = gPhoneBook;
  const int slots = book.lastSlot + 1;
  if (startIndex < 0 || startIndex >= slots) startIndex = 0;
  const int savedCurrent = book.current;

  DialPanelClearCommands();
  const int16_t lineFeeds = cfg.Options.LineFeeds;
  cfg.Options.LineFeeds = 0;
  gDialer.lastAttempt = "None";
  DialPanelOpen(pageSize);
  DialPanelClock(4, Now());

  bool connected = false;
  bool stop = false;
  int attempt = 1;
  while (!stop) {
    // One walk round the book from the start index.  A walk that finds no
    // marked slot ends dialling (the caller marks one; this keeps a book
    // without marks from spinning here).
    bool dialled = false;
    for (int i = 0; i < slots && !stop; ++i) {
      const int slot = (startIndex + i) % slots;
      if (book.marks[slot] == kUnmarked) continue;
      dialled = true;
      CallResult call = PlaceCall(slot, attempt);
      if (call.end == CallEnd::Connected) {
        Connect(slot, call.answer);
        connected = stop = true;
      } else if (call.end == CallEnd::Stop) {
        stop = true;
      } else {
        AbandonCall();
        if (RedialPause())
          stop = true;
        else
          ++attempt;
      }
    }
    if (!dialled) stop = true;
  }

  book.current = savedCurrent;
  if (!connected) {
    // Only what came in is thrown away: the carriage returns that abandon
    // the call may still be on their way out, and the modem must get them.
    PortFlushInput();
    Pause(100);
    PortOpen(cfg.Line.Port, cfg.Line.Speed, cfg.Line.Parity, cfg.Line.DataBits, cfg.Line.StopBits);
    PhoneBookScreenRedraw();
  }
  ConWindow(1, 1, 80, cfg.Display.ScreenRows - cfg.Display.StatusLine);
  cfg.Options.LineFeeds = lineFeeds;
  return connected ? 1 : 0;
}

bool NumberIsNetworkAddress(const char* number) {
  for (const char* p = number; *p; ++p) {
    if (*p == ':' || *p == '/') return true;
    // Letters of a telephone number: dialing codes A to J and the modem's
    // dial modifiers; a letter after a caret is a control character.
    int c = std::toupper(static_cast<unsigned char>(*p));
    bool afterCaret = p > number && p[-1] == '^';
    if (std::isalpha(c) && !afterCaret && !(c >= 'A' && c <= 'J') && !std::strchr("PRSTW", c)) return true;
  }
  return false;
}

void DialNumber(char* number) {
  if (!number) return;
  const int pacing = gConfig.Options.DialPacing;
  // A network address for the virtual modem (host:port, a socket path, a
  // host name) goes out as it stands: upper-casing would spoil a path, and
  // its letters are not dialing codes.
  const bool network = NumberIsNetworkAddress(number);
  if (!network)
    for (char* p = number; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  for (const char* p = number; *p; ++p) {
    if (!network && *p >= 'A' && *p <= 'J') {
      PortSendString(BookDialCode(*p).c_str(), pacing);
    } else {
      // Sent as it is; a caret alone would be read as caret notation, so it
      // goes doubled, which sends one caret.
      const char one[3] = {*p, *p == '^' ? '^' : '\0', '\0'};
      PortSendString(one, pacing);
    }
  }
}

std::string DialerTakeConnectScript() { return std::exchange(gDialer.connectScript, std::string()); }

const std::string& DialerLogonPassword() { return gDialer.logonPassword; }

void DialerSetLearnStarter(void (*start)(const char* scriptName)) { gDialer.learnStarter = start; }

void DialerSetSleepFunction(void (*sleep)(int ms)) { gDialer.sleep = sleep; }
