// The batch send list screen and its panel.
#include "transfer/batch_list_screen.h"

#include <fnmatch.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/dir_walk.h"
#include "platform/text_format.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/menu.h"
#include "screen/navigator.h"
#include "screen/windows.h"
#include "screen/write_cells.h"
#include "transfer/batch_list.h"

namespace {

constexpr int kPanelWidth = 34;
constexpr int kPanelRows = 13;  // entry rows shown at most
constexpr int kFieldLength = 255;

uint8_t Attribute(int fg, int bg) {
  // Bits 0 to 3 come from fg, fg's 0x10 bit moves to bit 7, and bg fills bits 4 to 6. For example,
  // fg 14 with bg 1 gives 0x1E, and fg 17 with bg 0 gives 0x81.
  return static_cast<uint8_t>((fg & 0x0F) | ((fg & 0x10) << 3) | ((bg << 4) & 0x70));
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[256];
  // Output longer than 255 characters is cut.
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// The directory part of a path, with its closing '/' ("" when it has none).
std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithSlash(std::string s) {
  // An empty string stays empty, so no lone '/' is made from "".
  if (!s.empty() && s.back() != '/') s.push_back('/');
  return s;
}

// The name column of a panel row: the name without its extension when that
// is longer than 8 characters, else the name and its extension.
std::string PanelName(const std::string& path) {
  std::string file = NamePart(path);
  size_t dot = file.rfind('.');
  std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
  // "longername.txt" gives " longername  ", and "report.html" gives " report  .htm". Both are 13
  // columns wide.
  if (name.size() > 8) return Format(" %-12.12s", name.c_str());
  return Format(" %-8.8s%-4.4s", name.c_str(), ext.c_str());
}

void DrawBox() {
  const ColorsBlock& c = gConfig.Colors;
  auto line = [](const std::string& text) { ConPrint("%s\n\r", text.c_str()); };
  ConSetColor(c.MenuBorderFg);
  ConSetBackground(c.MenuHighlightBg);
  // The box's 13 lines fill the window. The line "  >" is the 11th, which is where the name field
  // is edited from column 4.
  line(std::string(40, '\xDF'));
  line("             Send Batch                 ");
  line(std::string(40, '\xDC'));
  ConSetColor(c.MenuSecondaryFg);
  ConSetBackground(c.MenuBg);
  for (const char* text : {"", "    Type filename and path below        ", "",
                           "  F2     Clear file list                ", "  F3     Pick files from navigator      ",
                           "  ENTER  New file / Start upload        ", "", "  >                                     ",
                           ""})
    line(Format("%-40s", text));
  ConSetColor(c.MenuBorderFg);
  ConSetBackground(c.MenuBg);
  line(std::string(40, '\xDC'));
}

// The wildcards of a typed name are '*' and '?'; brackets and backslashes
// are plain characters of file names.
std::string WildcardPattern(const std::string& name) {
  std::string out;
  for (char c : name) {
    // "[a].txt" becomes "\[a\].txt", so fnmatch takes the brackets literally.
    if (c == '[' || c == ']' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Enter on a name or pattern: every plain file of its directory that the
// name part matches, in the order the file system gives them.  Names that
// start with '.' are hidden unless the pattern starts with '.' too.
void AddMatches(const std::string& field, int* count) {
  std::string dir = DirectoryPart(field);
  std::string pattern = WildcardPattern(NamePart(field));
  std::vector<DirListEntry> found;
  // A name without a directory is looked up in the current directory and added as the bare name.
  // If the listing fails, nothing is added.
  if (!DirList(dir.empty() ? DirCurrent() : dir, &found)) return;
  for (const DirListEntry& f : found) {
    // FNM_PERIOD makes a leading '.' of a file name match only a '.' written in the pattern.
    if (f.directory || fnmatch(pattern.c_str(), f.name.c_str(), FNM_PERIOD) != 0) continue;
    std::string path = dir + f.name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    BatchListAppendPath(path);
    ++*count;
    // The panel is redrawn after every third match. The edit loop redraws it once more when the
    // matching ends.
    if (*count % 3 == 0) BatchListPanel(*count);
  }
}

// F3: the files marked (or chosen) in the navigator.
void AddFromNavigator(char* field, int* count) {
  std::string path = WithSlash(field);
  std::string result;
  Navigate(path, kNavChooseFiles | kNavMarkFiles, result, MenuColorsFromConfig());
  // The navigator's path is copied back into the field only when it fits in its 255 characters. A
  // longer one leaves the field as it was.
  if (path.size() <= static_cast<size_t>(kFieldLength)) std::snprintf(field, kFieldLength + 1, "%s", path.c_str());
  std::string word;
  size_t position = 0;
  while (NextListWord(result, &word, &position)) {
    BatchListAppendPath(word);
    ++*count;
    BatchListPanel(*count);
  }
}

}  // namespace

void BatchListPanel(int count) {
  const ColorsBlock& c = gConfig.Colors;
  ConWindow(46, 3, 80, 24);
  // An empty list blanks 21 rows of the panel area in the terminal colours.
  if (count <= 0) {
    for (int row = 1; row <= 21; ++row)
      WriteCellsAt(std::string(kPanelWidth, ' '), 1, row, Attribute(c.TerminalFg, c.TerminalBg));
    return;
  }
  const uint8_t text = Attribute(c.MenuFg, c.MenuBg);
  const uint8_t second = Attribute(c.MenuSecondaryFg, c.MenuBg);
  WriteCellsAt(std::string(kPanelWidth, '\xDC'), 1, 1, Attribute(c.MenuBorderFg, c.TerminalBg));
  WriteCellsAt("            File List             ", 1, 2, Attribute(c.MenuSecondaryFg, c.MenuHighlightBg));
  WriteCellsAt(std::string(kPanelWidth, '\xDF'), 1, 3, Attribute(c.MenuBorderFg, c.MenuBg));

  int64_t totalKilobytes = 0, totalMinutes = 0, totalSeconds = 0;
  int row = 4;
  int index = 0;
  // With 20 entries, 7 are skipped and rows 4 to 16 show entries 8 to 20. Every entry still counts
  // in the totals.
  const int skip = count > kPanelRows ? count - kPanelRows : 0;
  // The walk moves the list's position, which is left on the last entry.
  for (bool more = BatchListFirst(); more; more = BatchListNext(), ++index) {
    const BatchEntry& e = *BatchListCurrent();
    BatchTime t = BatchEntryTime(e);
    // Kilobytes are cut per entry, so 1500 bytes add 1, not 1.46.
    totalKilobytes += e.size / 1024;
    totalMinutes += t.minutes;
    totalSeconds += t.seconds;
    // The row limit also stops any entries beyond kPanelRows when count is smaller than the list.
    if (index < skip || row >= 4 + kPanelRows) continue;
    int column = 1;
    auto put = [&](const std::string& s, uint8_t attribute) {
      WriteCellsAt(s, column, row, attribute);
      column += static_cast<int>(s.size());
    };
    put(PanelName(e.name), text);
    put(" \xDD", second);
    put(Format(" %6s", FormatThousands(static_cast<long>(e.size / 1024)).c_str()), text);
    put("K", second);
    put(Format(" %2" PRId64 ":%02d ", t.minutes, t.seconds), text);
    put("min ", second);
    ++row;
  }
  // The seconds are carried only once, at the end: 49 and 30 make 1 min 19 s.
  totalMinutes += totalSeconds / 60;
  totalSeconds %= 60;
  // With 13 entries shown, these four lines take rows 17 to 20 of the panel window.
  WriteCellsAt(" START UPLOAD \xDD" + std::string(19, ' '), 1, row++, Attribute(c.MenuSecondaryFg, c.MenuHighlightBg));
  WriteCellsAt(std::string(kPanelWidth, '\xC4'), 1, row++, second);
  WriteCellsAt(Format(" Total       %6sK  %4" PRId64 ":%02d min ", FormatThousands(static_cast<long>(totalKilobytes)).c_str(),
                      totalMinutes, static_cast<int>(totalSeconds)),
               1, row++, second);
  WriteCellsAt(std::string(kPanelWidth, '\xDC'), 1, row, Attribute(c.MenuBorderFg, c.MenuBg));
}

int BatchScreen() {
  const ColorsBlock& c = gConfig.Colors;
  SavedScreen saved;
  ScreenSave(&saved);
  ConWindow(1, 1, 80, 24);
  ConSetColor(c.TerminalFg);
  ConSetBackground(c.TerminalBg);
  ConClearWindow();
  // Each visit to the screen starts with an empty list.
  BatchListClear();
  int count = 0;

  ConWindow(3, 3, 43, 16);
  DrawBox();

  char field[kFieldLength + 1];
  std::string upload = CONFIG_TEXT(gConfig.Options.UploadDir);
  // The field starts at the configured upload directory, or at the current one, with a closing
  // '/'.
  std::snprintf(field, sizeof field, "%s", WithSlash(upload.empty() ? DirCurrent() : upload).c_str());

  // The keypad Enter (scan code 224) ends the edit like Enter instead of
  // putting a carriage return into the name.
  static const int32_t kExitScans[] = {28, 60, 1, 61, 224, kListEnd};
  static const int32_t kExitChars[] = {13, 0, 27, kListEnd};
  static const int32_t kNothing[] = {kListEnd};
  bool start = false;
  for (bool done = false; !done;) {
    BatchListPanel(count);
    std::snprintf(field, sizeof field, "%s", WithSlash(DirectoryPart(field)).c_str());
    ConWindow(3, 3, 42, 15);
    ConGotoXY(4, 11);
    ConSetColor(c.MenuFg);
    ConSetBackground(c.MenuBg);
    ConClearToEol();
    int32_t key = LineEdit(field, kFieldLength, 35, kNothing, kExitScans, kExitChars,
                           static_cast<int>(std::strlen(field)));
    // The case values pair the two exit lists: 13028 is character 13 with scan 28, 27001 is
    // character 27 with scan 1, and 60 and 61 are the F2 and F3 scans with character 0.
    switch (key) {
      case 13028:  // Enter
      case 13224:  // keypad Enter
        // Enter on a bare directory means start. Enter on a name or pattern adds its matches and
        // goes on editing.
        if (NamePart(field).empty()) {
          start = true;
          done = true;
        } else {
          AddMatches(field, &count);
        }
        break;
      case 27001:  // Escape
        done = true;
        break;
      case 60:  // F2
        BatchListClear();
        count = 0;
        break;
      case 61:  // F3
        AddFromNavigator(field, &count);
        break;
      default:
        break;
    }
  }
  // The screen as it was before the visit comes back, whichever way the loop ended.
  ScreenRestore(&saved);
  // 1 only when Enter on a bare directory ended the loop after at least one file was added.
  // Escape, or an empty list, gives 0.
  return start && count > 0 ? 1 : 0;
}
