// The scroll-back viewer and its actions.
#include "capture/scrollback_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/file_save.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

// The viewer's state lives outside ScrollbackView, so the search text, the block marks and the
// time column carry over from one opening of the viewer to the next.
ScrollbackViewState gScrollbackView;

namespace {

// Put on the status row when the viewer opens, again on the first key after a notice, and again
// after a save.
constexpr const char* kViewerHelp =
    "\xB1 [S]ave [C]lear [B]egin [E]nd [Q]uote [F]ind [A]gain [T]imes [J]ump to time ESC";

// The width of the time column, "HH:MM:SS ".
constexpr int kTimeColumn = 9;

// Works on a copy, passing each byte to toupper as unsigned char so bytes above 127 never reach it
// as negative values; the search upper-cases both the needle and each line so case is ignored.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Only trailing spaces go: "ab  " gives "ab", while a line of spaces or an empty line gives an
// empty string.
std::string Trimmed(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Steps at most n lines towards the oldest and stops early at the oldest line; a null line stays
// null and n of zero or less returns the line itself.
ScrollbackLine* Older(ScrollbackLine* line, int n) {
  while (line && line->previous && n-- > 0) line = line->previous;
  return line;
}

// The mirror of Older: at most n lines towards the newest, stopping at the newest line.
ScrollbackLine* Newer(ScrollbackLine* line, int n) {
  while (line && line->next && n-- > 0) line = line->next;
  return line;
}

// Both marks must be set (non-zero), and a line lies in the block only when begin <= number <=
// end, so marks set the wrong way round highlight nothing.
bool InBlock(const ScrollbackLine* line) {
  const ScrollbackViewState& v = gScrollbackView;
  return v.begin && v.end && line->number >= v.begin && line->number <= v.end;
}

// One line on a row: with the time column the text is shifted right behind
// the time and cut at the right edge, and the current line's marker takes
// the blank after the time instead of the first character.
void DrawRow(int row, const ScrollbackLine* line, const ScrollbackLine* current, bool showTimes) {
  // One screen row of 80 character and attribute byte pairs.
  uint8_t cells[160];
  // Rows past the newest line are written as zero bytes, which blanks them.
  if (!line) {
    std::memset(cells, 0, sizeof cells);
  } else {
    // The current line and the lines of the marked block share one attribute; every other line
    // gets the normal one.
    uint8_t attr = line == current || InBlock(line) ? 0x70 : 0x07;
    // The time text is eight characters plus this space, nine in all, matching kTimeColumn; the
    // line's text then starts at column 9, so its last nine characters fall past column 80 and are
    // not drawn.
    std::string shown = showTimes ? ScrollbackTimeText(line->time) + " " + line->text : line->text;
    // Always fills all 80 columns, padding short text with spaces.
    for (int c = 0; c < 80; ++c) {
      cells[2 * c] = c < static_cast<int>(shown.size()) ? static_cast<uint8_t>(shown[c]) : ' ';
      cells[2 * c + 1] = attr;
    }
    // Byte index 0 is the first character; with times it is 2 * (9 - 1) = 16, the character cell
    // of column 8, which is the blank between the time and the text.
    if (line == current) cells[showTimes ? 2 * (kTimeColumn - 1) : 0] = 0x10;
  }
  // Rows are counted from 1 here and from 0 by the display.
  DisplayWriteCells(row - 1, 0, cells, 80);
}

// Asks for a file name until one can be created; false on Escape.
bool AskFile(const char* title, std::string* path) {
  // The prompt offers the name stored in the configuration, and the name typed is stored back into
  // the live record before it is tried, so a name that cannot be created is still offered on the
  // next round.
  Config& cfg = gConfig;
  for (;;) {
    char text[81];
    CONFIG_SET_TEXT(text, CONFIG_TEXT(cfg.Options.ScrollBackFile));
    // A non-zero result from Prompt ends the question without a path.
    if (Prompt(text, title, 5) != 0) return false;
    CONFIG_SET_TEXT(cfg.Options.ScrollBackFile, text);
    // Appending creates a missing file without emptying an existing one
    // before the save replaces it.
    FILE* probe = std::fopen(text, "a");
    // A name that cannot be opened for appending starts the loop again with that same name
    // offered.
    if (probe) {
      std::fclose(probe);
      *path = text;
      return true;
    }
  }
}

// Shared by the whole-buffer and block saves; an Escape at the file prompt saves nothing and
// leaves the status row as it was.
void SaveRange(const char* title, ScrollbackLine* begin, ScrollbackLine* end) {
  std::string path;
  if (!AskFile(title, &path)) return;
  char line[81];
  // The message is padded to 79 columns so that the closing character lands in column 80 and the
  // whole status row is covered.
  std::snprintf(line, sizeof line, "%-79s\xB1", "\xB1 Saving scroll back...");
  StatusMessage(line, gConfig.Display.StatusLineRow);
  // Whether the time column goes into the file follows the viewer's current setting.
  ScrollbackWriteFile(path, begin, end, gScrollbackView.showTimes);
}

// Puts a notice on the status row in place of the viewer's help.
void Notice(const char* text) {
  char line[81];
  // Padding to 80 columns overwrites every character of the help line.
  std::snprintf(line, sizeof line, "%-80s", text);
  StatusMessage(line, gConfig.Display.StatusLineRow);
}

// Asks for a time of day, offering the current line's; the line it finds,
// or null (with a notice) when the text is no time or no line arrived then.
ScrollbackLine* AskTime(const ScrollbackLine* current) {
  char text[81];
  // The current line's arrival time is the text the prompt starts with.
  std::snprintf(text, sizeof text, "%s", ScrollbackTimeText(current->time).c_str());
  if (Prompt(text, "Jump to time (HH:MM or HH:MM:SS)?", 5) != 0) return nullptr;
  uint32_t time;
  // The typed time is placed on today's date as the system clock gives it now.
  if (!ScrollbackParseTime(text, static_cast<uint32_t>(std::time(nullptr)), &time)) {
    Notice("\xB1 Not a time: give HH:MM or HH:MM:SS.");
    return nullptr;
  }
  // Gives the first line whose time is not earlier than the one asked for.
  ScrollbackLine* line = ScrollbackFindTime(time);
  if (!line) Notice("\xB1 No line arrived at or after that time today.");
  return line;
}

}  // namespace

// Walks back from the newest line, relying on numbers rising towards the newest: it stops as soon
// as a line's number is below the one wanted. A number above the newest stops at once; one already
// dropped walks off the oldest and gives null. Zero, the unset mark, gives null before any walk.
ScrollbackLine* ScrollbackLineNumbered(int32_t number) {
  if (number <= 0) return nullptr;
  for (ScrollbackLine* line = gScrollback.newest; line; line = line->previous) {
    if (line->number == number) return line;
    if (line->number < number) break;
  }
  return nullptr;
}

// Starting one line older than `from` means a repeated search moves past the current match instead
// of finding it again. A null `from` skips the loop and gives the oldest line. An empty text
// matches every line, so it only steps one line older. Only the first 80 characters of each line
// are compared.
ScrollbackLine* ScrollbackFind(ScrollbackLine* from, const std::string& text) {
  std::string needle = Upper(text);
  ScrollbackLine* line = from ? from->previous : nullptr;
  for (; line; line = line->previous)
    if (Upper(line->text.substr(0, 80)).find(needle) != std::string::npos) return line;
  // With no match the result is the oldest line, which is null when the buffer is empty.
  return gScrollback.oldest;
}

// The header, a blank line and the lines are built into one string that is handed to FileSaveWhole
// in a single call, whose zero result means success. If `end` is never met going newer from
// `begin`, the lines run on to the newest one; a null `begin` writes the header alone.
bool ScrollbackWriteFile(const std::string& path, ScrollbackLine* begin, ScrollbackLine* end, bool withTimes) {
  std::string text = "Kestrune Scroll-Back Save\n\n";
  for (ScrollbackLine* line = begin; line; line = line->next) {
    if (withTimes) text += ScrollbackTimeText(line->time) + " ";
    text += Trimmed(line->text);
    text += '\n';
    // Checked after the line is appended so that `end` itself is written.
    if (line == end) break;
  }
  return FileSaveWhole(path, text) == 0;
}

std::string ScrollbackTimeText(uint32_t time) {
  std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  // A time localtime_r cannot convert still gives eight characters, so the time column stays
  // aligned.
  if (!localtime_r(&t, &local)) return "--:--:--";
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool ScrollbackParseTime(const std::string& text, uint32_t now, uint32_t* time) {
  // Blanks on both sides are cut off first; an all-blank or empty text is not a time.
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  std::string t = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  // One or two digits of hours, then two of minutes and maybe of seconds.
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t at = 0;
  // Reads up to three fields. The hours take one or two digits and the later fields exactly two:
  // "9:05" gives 9, 5, 0; "9:5" fails on the single minute digit; in "12:345" the minutes stop
  // after "34" and the '5' is not a colon, so it fails.
  while (count < 3) {
    size_t digits = 0;
    int value = 0;
    while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at])) && digits < 2) {
      value = value * 10 + (t[at++] - '0');
      ++digits;
    }
    if (digits == 0 || (count > 0 && digits != 2)) return false;
    parts[count++] = value;
    // Running out of text right after a field ends the parse normally.
    if (at == t.size()) break;
    if (t[at++] != ':') return false;
    // A text that ends on a colon, such as "9:", fails.
    if (at == t.size()) return false;
  }
  // Catches a fourth field ("1:02:03:04" leaves the loop with text left over), a missing minutes
  // field and hours above 23 or minutes or seconds above 59.
  if (at != t.size() || count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  std::time_t n = static_cast<std::time_t>(now);
  std::tm day{};
  // The date comes from `now` in local time; only the time of day is replaced.
  if (!localtime_r(&n, &day)) return false;
  day.tm_hour = parts[0];
  day.tm_min = parts[1];
  day.tm_sec = parts[2];
  // With tm_isdst at -1 mktime decides itself whether daylight saving applies on that date.
  day.tm_isdst = -1;
  std::time_t atTime = std::mktime(&day);
  // mktime gives -1 when it cannot represent the time, so negative results are refused.
  if (atTime < 0) return false;
  *time = static_cast<uint32_t>(atTime);
  return true;
}

ScrollbackLine* ScrollbackFindTime(uint32_t time) {
  // A linear walk from the oldest line that returns the first whose arrival time is not earlier
  // than `time`.
  for (ScrollbackLine* line = gScrollback.oldest; line; line = line->next)
    if (line->time >= time) return line;
  return nullptr;
}

// The whole buffer, oldest to newest.
void ScrollbackSave() { SaveRange("Enter File For Scroll-Back Save", gScrollback.oldest, gScrollback.newest); }

void ScrollbackSaveBlock(ScrollbackLine* begin, ScrollbackLine* end) {
  SaveRange("Enter File For BLOCK Save", begin, end);
}

void ScrollbackQuote(ScrollbackLine* begin, ScrollbackLine* end) {
  // Either mark missing or no longer held quotes nothing.
  if (!begin || !end) return;
  // Marks compared by running number, so a block marked from its newer end still goes out oldest
  // line first.
  if (end->number < begin->number) std::swap(begin, end);
  const Config& cfg = gConfig;
  CursorHidden();
  PopupOpen("Quoting", 2, 25);
  ConPrint(" Quoting text block...\n\r");
  ConPrint("press any key to cancel");
  // Each line goes out as the quote prefix, the line without trailing spaces and a carriage
  // return, each string sent with the configured quote pacing.
  for (ScrollbackLine* line = begin; line; line = line->next) {
    uint16_t key;
    // A key read here stops the quote before the next line is sent.
    if (KeyboardRead(&key, 0)) break;
    PortSendString(CONFIG_TEXT(cfg.Options.QuotePrefix).c_str(), cfg.Options.QuotePacing);
    PortSendString(Trimmed(line->text).c_str(), cfg.Options.QuotePacing);
    PortSendCr();
    if (line == end) break;
  }
  PopupClose();
  CursorTerminal();
}

void ScrollbackAskClear() {
  const ColorsBlock& c = gConfig.Colors;
  WindowOpen(15, 6, 38, 8, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, "Clear", 1);
  ConPrint(" Clear scrollback? ");
  // Only the low byte of the key counts, upper-cased, so 'y' and 'Y' both clear; any other key
  // leaves the buffer as it is.
  int ch = std::toupper(GetKey(0) & 0xFF);
  if (ch == 'Y') ScrollbackClear();
  WindowClose();
}

void ScrollbackView() {
  const Config& cfg = gConfig;
  ScrollbackViewState& v = gScrollbackView;
  int screenRows = cfg.Display.ScreenRows;
  // The viewer uses every screen row except the status row, when one is shown.
  int rows = screenRows - cfg.Display.StatusLine;
  SavedScreen saved;
  // The terminal screen saved here is put back when the viewer is left.
  ScreenSave(&saved);
  CursorHidden();
  // Blanks the terminal area, fills it with the highlight attribute for 50 ms and blanks it again
  // before the first page is drawn.
  for (uint8_t attr : {0x00, 0x70, 0x00}) {
    for (int r = 0; r < rows; ++r) DisplayFillCells(r, 0, ' ', attr, 80);
    if (attr == 0x70) SleepMs(50);
  }
  StatusMessage(kViewerHelp, cfg.Display.StatusLineRow);

  // The viewer opens on the last page: the newest line on the bottom row and
  // the current line on the top row.
  ScrollbackLine* current = Older(gScrollback.newest, screenRows - 2);
  ScrollbackLine* first = current;
  // What the screen shows, to redraw only the rows next to the current line
  // when nothing else changed.
  ScrollbackLine* drawnFirst = nullptr;
  // drawnCurrent stays null until the first draw; setting it back to null forces a full redraw on
  // the next pass.
  ScrollbackLine* drawnCurrent = nullptr;
  int32_t drawnBegin = 0, drawnEnd = 0;
  bool leave = false;
  bool notice = false;  // a notice stands on the status row until the next key
  while (!leave) {
    // With an empty buffer or scroll-back not in use, the area is cleared, a message is written on
    // the top row, and current and first become null so the movement keys do nothing.
    if (!gScrollback.newest || !gScrollback.inUse) {
      DisplayFillCells(0, 0, 0, 0, 80 * rows);
      const char* text = "Nothing in scroll-back.";
      for (int i = 0; text[i]; ++i) DisplayFillCells(0, i, static_cast<uint8_t>(text[i]), 7, 1);
      current = first = nullptr;
    } else {
      // These three steps keep the current line on the page. A null first, or a first at the
      // newest after End, is recomputed one page older than current. With 25 rows End gives a
      // first 24 lines back; the third step then moves it one line newer, so the newest line sits
      // on row 24.
      if (!first || first == gScrollback.newest) first = Older(current, screenRows - 1);
      if (current->number < first->number) first = current;
      if (current->number - first->number > screenRows - 2) first = first->next;
      // When the top line and the marks are unchanged since the last draw, only the rows of the
      // old and the new current line are drawn again, which moves the highlight.
      bool sameFrame = first == drawnFirst && v.begin == drawnBegin && v.end == drawnEnd && drawnCurrent;
      ScrollbackLine* line = first;
      for (int row = 1; row <= rows; ++row) {
        bool near = !sameFrame || (line && (line == current || line == drawnCurrent));
        if (near) DrawRow(row, line, current, v.showTimes);
        if (line) line = line->next;
      }
      drawnFirst = first;
      drawnCurrent = current;
      drawnBegin = v.begin;
      drawnEnd = v.end;
    }
    uint16_t key = GetKey(0);
    // A notice is cleared by the next key, and that key is still handled below.
    if (notice) {
      StatusMessage(kViewerHelp, cfg.Display.StatusLineRow);
      notice = false;
    }
    switch (key) {
      case kKeyEscape:
        leave = true;
        break;
      case kKeyUp:
        if (current && current->previous) current = current->previous;
        break;
      case kKeyDown:
        if (current && current->next) current = current->next;
        break;
      case kKeyPgUp:
        // Page keys move the page and the current line together by one screen height less one,
        // stopping at either end of the buffer.
        if (first) current = first = Older(first, screenRows - 1);
        break;
      case kKeyPgDn:
        if (first) current = first = Newer(first, screenRows - 1);
        break;
      case kKeyHome:
        if (current) current = first = gScrollback.oldest;
        break;
      case kKeyEnd:
        // Putting first at the newest line makes the next pass lay out the last page.
        if (current) current = first = gScrollback.newest;
        break;
      case 0x2166:
      // The prompt starts with the last search text; on Escape nothing changes, otherwise the new
      // text is kept and the case below runs the search.
      case 0x2146: {
        char text[81];
        std::snprintf(text, sizeof text, "%.80s", v.searchText.c_str());
        if (Prompt(text, "Search for what substring?", 5) != 0) break;
        v.searchText = text;
        drawnCurrent = nullptr;  // the prompt covered the page
      }
        [[fallthrough]];
      case 0x1E61:
      case 0x1E41:
        // Searches from the current line towards older lines with the kept text.
        if (current) current = ScrollbackFind(current, v.searchText);
        break;
      case 0x1474:
      case 0x1454:
        // The time column shifts every row's text, so all rows are drawn again.
        v.showTimes = !v.showTimes;
        drawnCurrent = nullptr;  // every row changes
        break;
      case 0x246A:
      case 0x244A:
        if (current) {
          // A line found becomes both the current and the top line; with none, the notice stays up
          // until the next key.
          ScrollbackLine* found = AskTime(current);
          notice = !found;
          if (found) current = first = found;
          drawnCurrent = nullptr;  // the prompt covered the page
        }
        break;
      case 0x3062:
      case 0x3042:
        // Marks store running numbers, not lines, so a line dropped later leaves only a number
        // that no longer matches.
        if (current) v.begin = current->number;
        break;
      case 0x1265:
      case 0x1245:
        if (current) v.end = current->number;
        break;
      case 0x1F73:
      case 0x1F53:
        // The block is saved only when both marks are set, in order, and both lines are still
        // held; otherwise the whole buffer is saved.
        if (v.begin && v.end && v.end >= v.begin && ScrollbackLineNumbered(v.begin) && ScrollbackLineNumbered(v.end))
          ScrollbackSaveBlock(ScrollbackLineNumbered(v.begin), ScrollbackLineNumbered(v.end));
        else
          ScrollbackSave();
        // After the prompt the help line is put back, the cursor hidden again and a full redraw
        // forced.
        StatusMessage(kViewerHelp, cfg.Display.StatusLineRow);
        CursorHidden();
        drawnCurrent = nullptr;
        break;
      case 0x1071:
      case 0x1051:
        // Unset or dropped marks give null lines, which ScrollbackQuote turns away; the viewer
        // closes either way.
        ScrollbackQuote(ScrollbackLineNumbered(v.begin), ScrollbackLineNumbered(v.end));
        leave = true;
        break;
      case 0x2E63:
      case 0x2E43:
        ScrollbackAskClear();
        // The marks are reset whether or not the clear was confirmed, and the viewer closes.
        v.begin = v.end = 0;
        leave = true;
        break;
      default:
        break;
    }
  }
  ScreenRestore(&saved);
  CursorTerminal();
}
