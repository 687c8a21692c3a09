// The terminal host on ncursesw.  One host thread owns every curses call
// while it runs: it waits in poll() on the terminal input and on a wake-up
// pipe (display changes, bell, title, resize, stop), decodes input with
// KeyDecoder and draws the display's changed rows as code page 437 glyphs.
// Start, stop, suspend and resume touch curses only while that thread is
// not running.
#include "platform/terminal_host.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

// Renders at most once per interval, so heavy output costs a few screen
// updates rather than one per character.
constexpr uint32_t kRenderIntervalMs = 5;

constexpr char kMouseOn[] = "\033[?1000h\033[?1002h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1002l\033[?1000l";

// PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey)
// as curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { Sixteen, EightAndBold, Monochrome };

struct TerminalHost {
  std::mutex lifecycle;  // start, stop, suspend, resume
  std::thread thread;
  std::atomic<bool> active{false};     // curses is set up on the terminal
  std::atomic<bool> suspended{false};  // the terminal is lent to a child
  std::atomic<bool> stopThread{false};
  std::atomic<bool> selfStop{false};  // stop asked for on the host thread itself
  std::atomic<int> wakeRead{-1}, wakeWrite{-1};
  std::atomic<bool> wakePending{false};
  std::atomic<bool> changed{false}, resized{false};
  std::atomic<int> bells{0};
  std::atomic<int> rows{25};
  std::mutex titleMutex;
  std::string title;
  bool titlePending = false;

  SCREEN* screen = nullptr;
  struct sigaction oldWinch = {};
  bool utf8 = true;
  bool xtermLike = false;
  ColourMode colours = ColourMode::Monochrome;
  KeyDecoder decoder;
  DisplayChanges changes;  // large: kept here rather than on the stack
  std::vector<DecodedInput> decoded;
};

TerminalHost gTerm;

void Wake() {
  // One pending byte is enough; the flag saves a write per display change.
  if (gTerm.wakePending.exchange(true)) return;
  int fd = gTerm.wakeWrite.load();
  if (fd >= 0) {
    char byte = 1;
    ssize_t n = write(fd, &byte, 1);
    (void)n;  // a full pipe already holds a wake-up
  }
}

void OnDisplayChange() {
  gTerm.changed = true;
  Wake();
}

// Signal handler: only async-signal-safe work.
void OnWinch(int) {
  gTerm.resized = true;
  int fd = gTerm.wakeWrite.load();
  if (fd >= 0) {
    char byte = 2;
    ssize_t n = write(fd, &byte, 1);
    (void)n;
  }
}

void WriteTerminal(const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

bool TermLooksXterm() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  for (const char* name : {"xterm", "tmux", "screen", "rxvt"}) {
    if (std::strstr(term, name) != nullptr) return true;
  }
  return false;
}

// Colour pair of a foreground and background.  Grey on black (the usual
// attribute 7) gets pair 0, whose colours are set explicitly, so 16 x 8
// colours fit in 128 pairs and 8 x 8 in 64, as plain xterm offers.
short PairOf(int fg, int bg, int fgColours) { return static_cast<short>(bg * fgColours + (fg ^ 7)); }

void SetUpColours() {
  gTerm.colours = ColourMode::Monochrome;
  if (!has_colors() || start_color() != OK) return;
  int fgColours = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
  if (COLOR_PAIRS < 8 * fgColours) return;
  gTerm.colours = fgColours == 16 ? ColourMode::Sixteen : ColourMode::EightAndBold;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < fgColours; ++fg) {
      short pair = PairOf(fg, bg, fgColours);
      if (pair != 0) init_pair(pair, static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
    }
  }
}

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
void AttributeToCurses(uint8_t attribute, attr_t* attrs, short* pair) {
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;
  *attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  *pair = 0;
  switch (gTerm.colours) {
    case ColourMode::Sixteen:
      *pair = PairOf(fg, bg, 16);
      break;
    case ColourMode::EightAndBold:
      *pair = PairOf(fg & 7, bg, 8);
      if (fg & 8) *attrs |= A_BOLD;
      break;
    case ColourMode::Monochrome:
      if (bg != 0) *attrs |= A_REVERSE;
      if (fg & 8) *attrs |= A_BOLD;
      break;
  }
}

// The character shown for a display byte where the terminal cannot show
// Unicode: ASCII itself, lines and blocks drawn roughly, the rest as '?'.
wchar_t AsciiGlyph(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return ch;
  if (ch == 0) return ' ';
  if (ch == 0xB3 || ch == 0xBA) return '|';
  if (ch == 0xC4 || ch == 0xCD) return '-';
  if (ch >= 0xB4 && ch <= 0xDA) return '+';
  if ((ch >= 0xB0 && ch <= 0xB2) || (ch >= 0xDB && ch <= 0xDF)) return '#';
  return '?';
}

void DrawRow(int row, const uint8_t* cells, int columns) {
  cchar_t line[kDisplayColumns];
  for (int c = 0; c < columns; ++c) {
    uint8_t ch = cells[2 * c];
    wchar_t text[2] = {gTerm.utf8 ? static_cast<wchar_t>(Cp437ToUnicode(ch)) : AsciiGlyph(ch), 0};
    attr_t attrs;
    short pair;
    AttributeToCurses(cells[2 * c + 1], &attrs, &pair);
    if (setcchar(&line[c], text, attrs, pair, nullptr) != OK) {
      wchar_t fallback[2] = {'?', 0};
      setcchar(&line[c], fallback, attrs, pair, nullptr);
    }
  }
  mvadd_wchnstr(row, 0, line, columns);
}

// Draws the display's changes; clipped to the terminal's size.
void Render() {
  DisplayChanges& ch = gTerm.changes;
  if (!DisplayTakeChanges(&ch)) return;
  if (ch.resized) erase();  // rows the display no longer has must go
  int rows = std::min(ch.rows, LINES);
  int columns = std::min(kDisplayColumns, COLS);
  for (int r = 0; r < rows; ++r) {
    if (ch.rowDirty[r]) DrawRow(r, ch.cells + r * kDisplayRowBytes, columns);
  }
  bool cursorShown = ch.cursorShape != CursorShape::Hidden && ch.cursorRow < rows && ch.cursorColumn < columns;
  if (cursorShown) {
    curs_set(ch.cursorShape == CursorShape::Block ? 2 : 1);
    move(ch.cursorRow, ch.cursorColumn);
  } else {
    curs_set(0);
  }
  refresh();
}

// Takes the terminal's new size and redraws everything.
void HandleResize() {
  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  gTerm.rows = LINES;
  erase();
  clearok(curscr, TRUE);
  DisplayMarkAllDirty();
}

void DeliverInput() {
  for (const DecodedInput& in : gTerm.decoded) {
    switch (in.kind) {
      case DecodedInput::Kind::Key:
        KeyboardPush(in.key);
        break;
      case DecodedInput::Kind::Mouse:
        MousePush(in.mouse);
        break;
      case DecodedInput::Kind::Break:
        KeyboardBreak();
        break;
    }
  }
  gTerm.decoded.clear();
}

void WriteTitle() {
  std::string title;
  {
    std::lock_guard<std::mutex> lock(gTerm.titleMutex);
    if (!gTerm.titlePending) return;
    gTerm.titlePending = false;
    title = gTerm.title;
  }
  if (!gTerm.xtermLike) return;
  // Control characters would end the title sequence early.
  std::string sequence = "\033]0;";
  for (char c : title) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) sequence += c;
  }
  sequence += '\007';
  WriteTerminal(sequence.data(), sequence.size());
}

void TearDown();

void HostLoop() {
  bool inputOpen = true;
  bool renderDue = true;
  uint32_t lastRender = ClockMs() - kRenderIntervalMs;
  uint8_t buffer[512];
  while (!gTerm.stopThread.load()) {
    uint32_t now = ClockMs();
    int timeout = -1;
    if (renderDue) timeout = static_cast<int>(std::max<int64_t>(0, int64_t{lastRender} + kRenderIntervalMs - now));
    int decoderWait = gTerm.decoder.TimeoutMs(now);
    if (decoderWait >= 0 && (timeout < 0 || decoderWait < timeout)) timeout = decoderWait;

    // While a render waits out its interval, further wake-ups change nothing:
    // leave the pipe alone so a stream of display changes does not spin the loop.
    bool holdingRender = renderDue && timeout > 0;
    struct pollfd fds[2] = {{holdingRender ? -1 : gTerm.wakeRead.load(), POLLIN, 0},
                            {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) break;
    now = ClockMs();

    if (ready > 0 && (fds[0].revents & POLLIN)) {
      // Drain first, then allow the next wake-up byte: the other order lets
      // a byte written in between be drained with the flag still set, and
      // every later change would then skip its wake-up.  A change that saw
      // the flag still set is caught by the `changed` check below.
      char drain[64];
      while (read(fds[0].fd, drain, sizeof drain) > 0) {
      }
      gTerm.wakePending = false;
    }
    if (gTerm.stopThread.load()) break;
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        gTerm.decoder.Feed(buffer, static_cast<size_t>(n), now, &gTerm.decoded);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        inputOpen = false;  // the terminal went away; the hang-up signal follows
      }
    }
    gTerm.decoder.Flush(now, &gTerm.decoded);
    DeliverInput();

    if (gTerm.resized.exchange(false)) {
      HandleResize();
      renderDue = true;
    }
    if (gTerm.changed.exchange(false)) renderDue = true;
    if (renderDue && now - lastRender >= kRenderIntervalMs) {
      Render();
      lastRender = now;
      renderDue = false;
    }
    if (gTerm.bells.exchange(0) > 0) beep();
    WriteTitle();
  }
  // Stopped from a handler on this thread: nobody else will join and tear down soon.
  if (gTerm.selfStop.load()) TearDown();
}

bool OnHostThread() { return gTerm.thread.joinable() && gTerm.thread.get_id() == std::this_thread::get_id(); }

void StartThread() {
  gTerm.stopThread = false;
  gTerm.selfStop = false;
  gTerm.decoder.Reset();
  gTerm.thread = std::thread(HostLoop);
}

void StopThread() {
  if (!gTerm.thread.joinable()) return;
  gTerm.stopThread = true;
  gTerm.wakePending = false;
  Wake();
  gTerm.thread.join();
}

// Mouse reporting off, cursor visible, terminal modes as found.
void LeaveCurses() {
  if (gTerm.xtermLike) WriteTerminal(kMouseOff, sizeof kMouseOff - 1);
  curs_set(1);
  endwin();
}

// Gives up the terminal for good: everything TerminalHostStart set up.
void TearDown() {
  if (!gTerm.active.exchange(false)) return;
  DisplaySetChangeListener(nullptr);
  MouseSetAvailable(false);
  if (!gTerm.suspended.exchange(false)) LeaveCurses();
  delscreen(gTerm.screen);
  gTerm.screen = nullptr;
  sigaction(SIGWINCH, &gTerm.oldWinch, nullptr);
  int readFd = gTerm.wakeRead.exchange(-1), writeFd = gTerm.wakeWrite.exchange(-1);
  close(readFd);
  close(writeFd);
}

void EnterCurses() {
  refresh();
  if (gTerm.xtermLike) WriteTerminal(kMouseOn, sizeof kMouseOn - 1);
  gTerm.resized = true;  // the size may have changed meanwhile
}

}  // namespace

bool TerminalHostStart() {
  std::lock_guard<std::mutex> lock(gTerm.lifecycle);
  if (gTerm.active.load()) return true;
  if (gTerm.thread.joinable()) gTerm.thread.join();  // left over from a stop on the host thread
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;

  std::setlocale(LC_ALL, "");
  gTerm.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  gTerm.xtermLike = TermLooksXterm();

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Our own resize handler, installed before curses so curses keeps out of it.
  struct sigaction winch = {};
  winch.sa_handler = OnWinch;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &gTerm.oldWinch);

  gTerm.screen = newterm(nullptr, stdout, stdin);
  if (gTerm.screen == nullptr) {
    sigaction(SIGWINCH, &gTerm.oldWinch, nullptr);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  gTerm.wakeRead = pipeFds[0];
  gTerm.wakeWrite = pipeFds[1];
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);  // the host reads and decodes the raw bytes itself
  intrflush(stdscr, FALSE);
  // Input is read by the host loop itself; curses must not cut an update
  // short because a key is waiting, or rows drawn meanwhile are lost.
  typeahead(-1);
  SetUpColours();
  erase();
  gTerm.rows = LINES;
  EnterCurses();
  MouseSetAvailable(gTerm.xtermLike);

  gTerm.active = true;
  gTerm.suspended = false;
  DisplayMarkAllDirty();
  DisplaySetChangeListener(OnDisplayChange);
  gTerm.changed = true;
  StartThread();
  return true;
}

void TerminalHostStop() {
  if (OnHostThread()) {
    // From a handler on the host thread: the loop ends and restores the
    // terminal as soon as the handler returns.
    gTerm.selfStop = true;
    gTerm.stopThread = true;
    return;
  }
  std::lock_guard<std::mutex> lock(gTerm.lifecycle);
  StopThread();
  TearDown();
}

void TerminalHostSuspend() {
  std::lock_guard<std::mutex> lock(gTerm.lifecycle);
  if (!gTerm.active.load() || gTerm.suspended.load()) return;
  StopThread();
  if (!gTerm.active.load()) return;  // the host thread stopped itself meanwhile
  LeaveCurses();
  gTerm.suspended = true;
}

void TerminalHostResume() {
  std::lock_guard<std::mutex> lock(gTerm.lifecycle);
  if (!gTerm.active.load() || !gTerm.suspended.load()) return;
  gTerm.suspended = false;
  EnterCurses();
  clearok(curscr, TRUE);
  DisplayMarkAllDirty();
  gTerm.changed = true;
  StartThread();
}

void TerminalHostBell() {
  ++gTerm.bells;
  Wake();
}

void TerminalHostSetTitle(const char* title) {
  {
    std::lock_guard<std::mutex> lock(gTerm.titleMutex);
    gTerm.title = title;
    gTerm.titlePending = true;
  }
  Wake();
}

int TerminalHostRows() { return gTerm.rows.load(); }
