// The terminal start-up screen, the display thread and the key path.
#include "core/terminal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "capture/line_builder.h"
#include "capture/capture_state.h"
#include "capture/scrollback.h"
#include "core/commands.h"
#include "config/config.h"
#include "core/receive_filter.h"
#include "core/script_hooks.h"
#include "core/session.h"
#include "core/status_line.h"
#include "emulation/emulation.h"
#include "core/mouse.h"
#include "keys/macro_file.h"
#include "keys/macro_run.h"
#include "keys/translate_tables.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/utf8_line.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "transfer/front_end.h"
#include "screen/windows.h"
#include "setup/first_run.h"
#include "platform/key_codes.h"

const char* const kVersion = "2.2/THREAD";
const char* const kProductName = "Kestrune Communications";

TerminalState gTerminal;

namespace {

// Typed bytes waiting to be echoed by the display thread.  An entry with
// endLine set ends the line builder's line (Enter sent as a line feed).
struct EchoItem {
  uint8_t raw, ch;
  bool endLine;
};

struct EchoQueue {
  std::mutex mutex;
  std::deque<EchoItem> items;
};

EchoQueue gEcho;

void EchoPush(EchoItem item) {
  {
    std::lock_guard<std::mutex> lock(gEcho.mutex);
    gEcho.items.push_back(item);
  }
  PortWakeReaders();  // the display thread may be waiting for data
}

// A capture file or printer whose write failed while the emulation ended a
// line is told in the terminal area once the emulation has returned, as if
// received (the notice may end lines of its own, so this repeats until the
// outputs have nothing more to tell).
void ShowOutputNotices() {
  while (!gCaptureState.notice.empty()) EmuFeedString(CaptureTakeNotice().c_str());
}

// On the display thread: shows what was typed since the last pass.
void EchoShow() {
  std::deque<EchoItem> items;
  {
    std::lock_guard<std::mutex> lock(gEcho.mutex);
    items.swap(gEcho.items);
  }
  for (const EchoItem& item : items) {
    if (item.endLine)
      LbEndLine();
    else
      EmuReceive(item.raw, item.ch);
    ShowOutputNotices();
  }
}

}  // namespace

ScriptHooks gScriptHooks;

void ScriptHooksInstall(const ScriptHooks& hooks) { gScriptHooks = hooks; }

// Without a script interpreter a named script cannot run; the user is told
// so rather than left wondering.
void RunScript(const std::string& name, const std::string& parameters) {
  if (name.empty()) return;
  if (gScriptHooks.run)
    gScriptHooks.run(name.c_str(), parameters.c_str());
  else
    CommandNotAvailable("RUN SCRIPT");
}

namespace {

// Reads keys until Y or N; echoes the answer.
bool AskYesNo() {
  for (;;) {
    int c = std::toupper(GetKey(0) & 0xFF);
    if (c == 'Y') {
      ConPrint("Yes\n\r");
      return true;
    }
    if (c == 'N') {
      ConPrint("No\n\r");
      return false;
    }
  }
}

// A two-line question on the console at the terminal's cursor, answered Y or
// N; the lines are erased after a moment.
bool AskAtTerminalCursor(const char* question, int rows) {
  int column = VsWhereX(), atRow = gVirtualScreen.row;
  ConWindow(1, 1, 80, rows);
  ConGotoXY(std::min(column, 80), atRow);
  ConPrint("%s", question);
  bool yes = AskYesNo();
  SleepMs(250);
  for (int r = atRow; r <= std::min(atRow + 1, rows); ++r) {
    ConGotoXY(1, r);
    ConClearToEol();
  }
  return yes;
}

// The line the terminal area shows when the carrier goes away, so that
// typing into a dead line does not look like a hung program.  On a socket
// line HANG-UP connects again; on a serial line the call is over.
void TellCarrierLost() {
  std::string text = "\r\n*** CARRIER LOST ***";
  if (PortCurrent() == 9) {
    std::string key = MacroKeyForCommand("HANG-UP");
    if (key == "<Undefined!>")
      text += "  Run HANG-UP to connect again";
    else
      text += "  Press " + key + " (HANG-UP) to connect again";
  }
  text += "\r\n";
  TerminalMessage(text.c_str());
}

}  // namespace

void TerminalEchoTyped(uint8_t raw, uint8_t ch) { EchoPush({raw, ch, false}); }

void TerminalMessage(const char* text) {
  uint8_t saved = VsGetAttribute();
  VsSetForeground(gConfig.Colors.MessageFg);
  VsSetBackground(gConfig.Colors.TerminalBg);
  EmuFeedString(text);
  ShowOutputNotices();
  VsSetAttribute(saved);
}

void ModemInitialise() {
  SleepMs(0);
  SleepMs(500);
  for (int i = 0; i < 3; ++i) PortSendCr();
  SleepMs(500);
  PortSendString(gConfig.Modem.ModemInit, 10);
  SleepMs(500);
  PortSendCr();
}

void TerminalStart() {
  Config& cfg = gConfig;
  int16_t lineFeeds = cfg.Options.LineFeeds;
  cfg.Options.LineFeeds = 0;
  if (cfg.Options.ScrollBack) ScrollbackStart();

  int rows = cfg.Display.ScreenRows - cfg.Display.StatusLine;
  ConWindow(1, 1, 80, rows);
  ConSetBackground(cfg.Colors.TerminalBg);
  ConClearWindow();
  VsSetForeground(cfg.Colors.TerminalFg);
  VsSetBackground(cfg.Colors.TerminalBg);
  VsClear();
  VsFlush();

  // The banner at the right of the first row.
  ConSetColor(cfg.Colors.MenuHighlightFg);
  ConSetBackground(cfg.Colors.MenuHighlightBg);
  int row = ConWhereY();
  ConGotoXY(43, row);
  ConPrint("%37s", "");
  ConGotoXY(43, row);
  ConPrint("\xDD %s %s", kProductName, kVersion);

  ConSetColor(cfg.Colors.TerminalFg);
  ConSetBackground(cfg.Colors.TerminalBg);
  VsGotoXY(1, 1);
  TerminalMessage("TERMINAL MODE\n\r\n\r");
  TerminalMessage("Initializing communications port\n\r");

  SleepMs(250);
  PortOpen(cfg.Line.Port, cfg.Line.Speed, cfg.Line.Parity, cfg.Line.DataBits, cfg.Line.StopBits);
  SleepMs(250);
  if (std::string notice = PortSpeedNotice(); !notice.empty()) TerminalMessage((notice + "\n\r").c_str());
  if (PortFifoOn() == 1) TerminalMessage("Enabling 16550A FIFO buffering\n\r");
  PortSetXonXoff(cfg.Options.XonXoff);
  if (cfg.Line.RtsCts && PortCheckCts() == 0) TerminalMessage("CTS not raised: disabling RTS/CTS flow control\n\r");

  bool sendInit = true;
  if (gTerminal.startupScript.empty() && cfg.Line.Port != 9 && PortCurrent() != 0 &&
      (PortModemStatus() & kSignalCarrier))
    sendInit = AskAtTerminalCursor("You are now ONLINE\n\rSend initialization string? ", rows);
  // A modem chosen in this run's first-run dialogue may need a string in its
  // permanent memory; it is offered once.
  std::string program = ModemProgramTake();
  if (sendInit && cfg.Line.Port != 9 && !program.empty()) {
    std::replace(program.begin(), program.end(), '\n', '\r');
    if (AskAtTerminalCursor("For your modem to work properly its permanent memory may need to be changed.\n\r"
                            "Send permanent initialization string? ",
                            rows)) {
      TerminalMessage("Sending one-time initialization string...");
      for (int pause : {50, 50, 500}) {
        PortSendCr();
        SleepMs(pause);
      }
      PortSendString(program.c_str(), 10);
      SleepMs(50);
      PortSendCr();
      SleepMs(2000);
      TerminalMessage("\n\r");
    }
  }
  if (sendInit && cfg.Line.Port != 9 && cfg.Modem.ModemInit[0] != '\0') {
    TerminalMessage("Initializing the modem");
    ModemInitialise();
    TerminalMessage("\n\r");
  }
  if (cfg.Options.Log) LogStart(false);
  std::string helpKey = MacroKeyForCommand("HELPSCREEN");
  TerminalMessage("Press ");
  TerminalMessage(helpKey.c_str());
  TerminalMessage(" for menu command screen\n\r");
  TerminalMessage("\n\r");
  ConSetColor(cfg.Colors.TerminalFg);
  cfg.Options.LineFeeds = lineFeeds;
  EmuSelect(cfg.Options.Emulation);
}

namespace {

// The learn recorder takes a typed key before the key goes out, so that the
// remote's echo of it cannot slip into the prompt collected for the step.
void LearnBeforeSending(bool learn, uint16_t code) {
  if (learn && gScriptHooks.learnKey && gScriptHooks.learning()) gScriptHooks.learnKey(code);
}

// Reads one key and acts on it; with `learn`, a key that reaches the remote
// or a macro is given to the learn recorder first.
uint16_t ActOnKey(bool learn) {
  uint16_t code = 0;
  // Between keys the command thread also carries out what other threads
  // posted for it (an automatic download); a post wakes the key wait.
  for (;;) {
    KeyGate.Park();
    if (ExitRequested) return 0;
    unsigned wakes = KeyboardWakeCount();
    if (SessionRunPosted()) continue;
    if (!KeyboardWaitAvailableSince(wakes, -1)) continue;
    KeyGate.Park();
    if (ExitRequested) return 0;
    if (SessionRunPosted()) continue;
    if (KeyboardRead(&code, 0)) break;
  }
  // The enhanced keyboard's separate cursor block gives the same codes.
  if ((code >> 8) != 0 && (code & 0xFF) == 0xE0) code &= 0xFF00;

  code = EmuKey(code);
  if (code == 0) return 0;
  Config& cfg = gConfig;
  if (cfg.Options.BsIsDel && code == 0x0E08) {
    PortWrite(0x7F);
    return 0;
  }
  if (code == 0x0300) {
    PortWrite(0x00);
    return 0;
  }
  if (PortXonXoff() && PortXoffReceived()) {
    if (code == kKeyEscape) PortForceTransmit();
    if (PortXonXoff() && PortXoffReceived()) {
      LearnBeforeSending(learn, code);
      return code;
    }
  }
  const MacroRecord* binding = MacroFindByCode(code);
  std::string macro = binding ? std::string(binding->Text, strnlen(binding->Text, sizeof binding->Text)) : "";
  // Doorway mode sends keys without a character as NUL and the scan code,
  // except the key that switches doorway mode itself.
  if (cfg.Options.Doorway && (code & 0xFF) == 0 && macro.find("{DOORWAY}") == std::string::npos) {
    PortWrite(0x00);
    PortWrite(static_cast<uint8_t>(code >> 8));
    return 0;
  }
  // A bound key runs its macro; while a script watches for text, macros rest.
  if (!gWatch.active && !macro.empty()) {
    LearnBeforeSending(learn, code);
    bool pause = macro.find('{') != std::string::npos;
    if (pause) TerminalPause();
    int mouseMode = MouseGetMode();
    MouseSetMode(0);
    MacroRun(macro.c_str());
    MouseSetMode(mouseMode);
    if (pause) TerminalResume();
    return code;
  }
  uint8_t c = static_cast<uint8_t>(code & 0xFF);
  uint16_t o = OutXlate[c];
  LearnBeforeSending(learn, code);
  if (o == 0) return code;
  if (o == 0x0A && cfg.Options.Echo) EchoPush({0, 0, true});
  PortSendTyped(static_cast<uint8_t>(o));
  return code;
}

}  // namespace

uint16_t ReadKeyAndAct() { return ActOnKey(false); }

namespace {

// Shows received bytes (display bytes: a UTF-8 line's are decoded already)
// through the translate table, the watchers and the emulation, in runs: the
// bytes between two line ends go to the emulation in one EmuReceiveBlock.
// The watchers see every byte in order; a line end and a '*' reach them
// only once the screen shows everything before them (the automatic
// download's header is erased from the screen and its place taken from the
// cursor).  Returns how many bytes were taken: all of them, or, when an
// automatic download took the line over, those up to the end of its header
// (*tookOver set); the rest are the transfer's.
size_t ShowReceived(const uint8_t* bytes, size_t n, bool* tookOver = nullptr) {
  constexpr size_t kRun = 4096;
  uint8_t shown[kRun];
  const bool lineFeeds = gConfig.Options.LineFeeds;
  size_t i = 0;
  while (i < n) {
    const size_t start = i, end = std::min(n, start + kRun);
    for (; i < end; ++i) {
      uint8_t t = static_cast<uint8_t>(InXlate[bytes[i]] & 0xFF);
      if (t == 0x0D || t == 0x0A || t == '*') break;
      shown[i - start] = t;
    }
    if (i > start) {
      ReceiveFilterRun(shown, i - start);
      EmuReceiveBlock(bytes + start, shown, i - start);
      ShowOutputNotices();
    }
    if (i == end) continue;
    uint8_t b = bytes[i++];
    uint8_t t = ReceiveFilter(static_cast<uint8_t>(InXlate[b] & 0xFF));
    // The bytes after a header that started a download are the transfer's:
    // the header's own line end is not shown, the rest goes back to the
    // receive queue for it.
    if (AutoReceiveTookOver()) {
      if (tookOver) *tookOver = true;
      return i;
    }
    EmuReceive(b, t);
    ShowOutputNotices();
    if (t == 0x0D && lineFeeds) {
      uint8_t t2 = ReceiveFilter(static_cast<uint8_t>(InXlate[0x0A] & 0xFF));
      EmuReceive(0x0A, t2);
      ShowOutputNotices();
    }
  }
  return n;
}

void ShowCells(const std::string& cells) {
  ShowReceived(reinterpret_cast<const uint8_t*>(cells.data()), cells.size());
}

// How many of the n raw bytes a decoder in state `before` needs to give out
// `cells` cells (the bytes that finish the cell at cells - 1 included).
size_t RawBytesForCells(Utf8LineDecoder before, const uint8_t* raw, size_t n, size_t cells) {
  std::string out;
  size_t used = 0;
  while (used < n && out.size() < cells) before.Decode(raw + used++, 1, &out);
  return used;
}

}  // namespace

// Received bytes go from the receive queue to the emulation a block at a
// time: one lock of the queue per block, a wait for data only when it is
// empty.  A block is a few KB: long enough that taking it costs nothing
// next to showing it, short enough that the screen and the watchers follow
// a slow line byte by byte as it arrives.
void DisplayThreadMain() {
  constexpr int kDisplayBatch = 16 << 10;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kDisplayBatch]);
  // A UTF-8 line's characters become code page 437 cells here; the line's
  // character set is read for each block, so it follows a call's start and end.
  Utf8LineDecoder decoder;
  bool utf8 = false;
  std::string cells;
  while (!ExitRequested) {
    RxGate.Park();
    if (ExitRequested) break;
    EchoShow();
    int n = PortReadBlock(buffer.get(), kDisplayBatch);
    if (n == 0) {
      // All that came before the carrier went is shown; now the loss is told.
      if (StatusTakeCarrierLoss()) {
        cells.clear();
        decoder.Flush(&cells);  // a character cut off by the loss
        ShowCells(cells);
        TellCarrierLost();
        continue;
      }
      // Sleep until the port reader queues data (or a typed byte to echo, a
      // pause or the status thread wakes us) instead of polling.
      PortWaitData(-1);
      continue;
    }
    const size_t count = static_cast<size_t>(n);
    bool lineUtf8 = PortLineUtf8();
    if (lineUtf8 != utf8) {
      cells.clear();
      decoder.Flush(&cells);
      ShowCells(cells);
      decoder = Utf8LineDecoder();
      utf8 = lineUtf8;
      CaptureSetLineUtf8(utf8);
    }
    bool tookOver = false;
    size_t taken;
    if (!utf8) {
      taken = ShowReceived(buffer.get(), count, &tookOver);
    } else {
      Utf8LineDecoder before = decoder;
      cells.clear();
      decoder.Decode(buffer.get(), count, &cells);
      size_t shownCells = ShowReceived(reinterpret_cast<const uint8_t*>(cells.data()), cells.size(), &tookOver);
      taken = count;
      if (tookOver) {
        // The transfer starts on a fresh decoder with the raw bytes after
        // the header's line end (a sequence held back included).
        taken = RawBytesForCells(before, buffer.get(), count, shownCells);
        decoder = Utf8LineDecoder();
      }
    }
    // What followed the header in this block is handed back before the
    // command thread can start the transfer (it waits for us to park).
    if (tookOver && taken < count) PortUnread(buffer.get() + taken, static_cast<int>(count - taken));
  }
  EchoShow();  // what was typed before the end is still shown
}

void CommandThreadMain() {
  if (!gTerminal.startupScript.empty()) {
    TerminalPause();
    int mouseMode = MouseGetMode();
    MouseSetMode(0);
    RunScript(gTerminal.startupScript);
    MouseSetMode(mouseMode);
    TerminalResume();
  } else if (gConfig.Options.DialerOnStartup) {
    TerminalPause();
    int mouseMode = MouseGetMode();
    MouseSetMode(0);
    RunCommand("DIALER");
    MouseSetMode(mouseMode);
    TerminalResume();
  }
  while (!ExitRequested) {
    KeyGate.Park();
    if (ExitRequested) break;
    ActOnKey(true);
  }
}
