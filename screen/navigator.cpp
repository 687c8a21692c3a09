// The file navigator and the drive menu.
#include "screen/navigator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/dir_walk.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/console.h"
#include "screen/dir_tree.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

// Navigator state shared by the functions below; its drives list supplies the roots that
// NavDriveOf matches and DriveMenu offers.
NavigatorState gNavigator;

namespace {

// Scan codes of extended keys, compared against the high byte that ExtendedScan returns.
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B, kScanRight = 0x4D,
                  kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51;

// Panel geometry: the tree in columns 1..25, rows 6..18 inside a frame of
// columns 1..28, rows 5..19, its scroll bar in column 27; the file list in two
// columns of 11 rows.
constexpr int kTreeTop = 6, kTreeRows = 13, kTreeWidth = 25, kScrollColumn = 27;
// List entry k of the shown window goes to column kListColumns[k / 11] and row 7 + k % 11, so 22
// entries are visible at once.
constexpr int kListTop = 7, kListRows = 11, kListColumns[2] = {30, 56}, kListShown = 2 * kListRows;
// Each entry holds a marker cell, 18 name cells and the size text from column + 19, and a blank
// entry erases all 24.
constexpr int kListEntryWidth = 24;
// Foreground used for the panel that does not have focus; the highlight keeps its own colours
// either way.
constexpr int kDimFg = 8;

// Packs bg into bits 4-6, the low four bits of fg into bits 0-3 and fg bit 4 into bit 7; for
// example fg 0x1F, bg 1 gives 0x10 | 0x0F | 0x80 = 0x9F.
uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 0x0F) | ((fg & 0x10) << 3)); }

// Writes text at the 1-based column and row in one attribute.
void PutText(int column, int row, const std::string& text, uint8_t attr) {
  // Cells alternate character byte and attribute byte; DisplayWriteCells takes 0-based row and
  // column, hence the - 1.
  std::vector<uint8_t> cells(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    cells[2 * i] = static_cast<uint8_t>(text[i]);
    cells[2 * i + 1] = attr;
  }
  DisplayWriteCells(row - 1, column - 1, cells.data(), static_cast<int>(text.size()));
}

// Scan code of an extended key (no character), else 0.
uint8_t ExtendedScan(uint16_t key) {
  uint8_t ch = key & 0xFF;
  // A low byte of 0 or 0xE0 marks an extended key, whose scan code is in the high byte: Up as
  // 0x4800 gives 0x48.
  return (ch == 0 || ch == 0xE0) ? static_cast<uint8_t>(key >> 8) : 0;
}

// A file name as display bytes: UTF-8 sequences become their code page 437
// glyph, or '?' when there is none; bytes that are not UTF-8 show as they are.
std::string DisplayName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    uint8_t b = static_cast<uint8_t>(name[i]);
    // The lead byte gives the count of continuation bytes: 0xF0 and up 3, 0xE0 and up 2, 0xC0 and
    // up 1.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // 0x3F >> extra keeps the payload bits of the lead (0x1F, 0x0F, 0x07); for C3 A9, cp starts at
    // 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    uint32_t cp = extra ? b & (0x3F >> extra) : b;
    // Leads 0x80..0xC1 and 0xF5 and up, and sequences cut off by the end of the name, count as
    // invalid and are copied byte by byte.
    bool valid = b < 0x80 || (b >= 0xC2 && b < 0xF5 && i + extra < name.size());
    for (int k = 1; valid && k <= extra; ++k) {
      uint8_t c = static_cast<uint8_t>(name[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = cp << 6 | (c & 0x3F);
    }
    if (!valid || b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    uint8_t glyph = '?';
    // Glyphs below 0x20 are also replaced, so control characters never reach the screen.
    if (!UnicodeToCp437(cp, &glyph) || glyph < 0x20) glyph = '?';
    out += static_cast<char>(glyph);
    i += extra + 1;
  }
  return out;
}

// Example: "/usr/lib/" searches before its final slash, finds index 4 and gives "/usr/"; "/usr/"
// finds index 0 and gives "/".
std::string ParentOf(const std::string& dir) {
  // dir ends in '/'; the root keeps itself.
  if (dir.size() <= 1) return "/";
  size_t slash = dir.find_last_of('/', dir.size() - 2);
  return slash == std::string::npos ? "/" : dir.substr(0, slash + 1);
}

// One run of the navigator: its panels, selections and focus.
class NavSession {
 public:
  NavSession(std::string path, int flags, const MenuColors& colors)
      : path_(std::move(path)), flags_(flags), c_(colors) {
    int16_t row = gConfig.Display.StatusLineRow;
    // A configured status row outside 1..DisplayRows falls back to the last display row.
    statusRow_ = row >= 1 && row <= DisplayRows() ? row : DisplayRows();
    // Only tree mode starts with the tree focused; otherwise the list has focus.
    treeFocus_ = (flags & kNavTreeMode) != 0;
  }

  // Runs until a choice or Escape; returns 0 or -1.
  int Run(std::string* result);
  const std::string& path() const { return path_; }

 private:
  // Acquire loads, because the tree is filled by the walker in gDirTree.thread while this session
  // runs.
  bool TreeReady() const { return gDirTree.ready.load(std::memory_order_acquire); }
  int TreeCount() const { return gDirTree.count.load(std::memory_order_acquire); }

  void DrawPanel();
  void DrawStatus();
  void DrawTree();
  void DrawScrollBar();
  void ReadList();
  void DrawList();
  void ShowTreeSelection();
  void ChangeDirectory(const std::string& dir);
  // Key handlers; return 0 or -1 to end the navigator, 1 to go on.
  int TreeKey(uint16_t key);
  int ListKey(uint16_t key, std::string* result);

  std::string path_;  // directory listed on the right, ending in '/'
  int flags_;
  MenuColors c_;
  int statusRow_;
  bool treeFocus_;
  // Set once the finished tree has first been shown; until then the building message stays in the
  // tree panel.
  bool treeDrawn_ = false;
  // Reading and drawing the list are postponed and done by Run only while no key is waiting; these
  // flags record what still needs doing.
  bool listRead_ = false, listDrawn_ = false;
  // Index of the selected tree entry and of the entry on the first tree row.
  int treeSel_ = 0, treeFirst_ = 0;
  NavFileList list_;
  // Index into list_.entries of the selection and of the entry in the first shown cell.
  int listSel_ = 0, listFirst_ = 0;
};

// Draws the tree frame and fills its rows with blanks and the message, which DrawTree replaces
// once the tree is ready.
void NavSession::DrawPanel() {
  uint8_t attr = Attr(c_.textFg, c_.textBg);
  PutText(1, 5, std::string(27, '\xDF') + '\xDB', attr);
  for (int r = kTreeTop; r < kTreeTop + kTreeRows; ++r) PutText(1, r, std::string(27, ' ') + '\xDE', attr);
  PutText(1, kTreeTop + kTreeRows, std::string(27, '\xDC') + '\xDB', attr);
  static const char* const kBuilding[] = {"   A directory tree", "   is being built",     "   in the background",
                                          "   You may use use",  "   the file navigator", "   on the right",
                                          "   to select files"};
  // The message sits on rows 9..15, inside the tree rows 6..18.
  for (int i = 0; i < 7; ++i) PutText(1, 9 + i, kBuilding[i], attr);
}

void NavSession::DrawStatus() {
  std::string s = treeFocus_ ? "\xB1 Navigator \xB1 ARROWS \xB1 [ENTER] Select path \xB1 [D]rive \xB1 [TAB] Files  "
                               "\xB1 ESC=Exit \xB1"
                             : "\xB1 Navigator \xB1 ARROWS \xB1 [ENTER] Select \xB1 [SPACE] Mark \xB1 [TAB] Tree   "
                               "\xB1 ESC=Exit \xB1";
  // Padding to the full display width erases what the other focus text left behind.
  s.resize(kDisplayColumns, ' ');
  StatusMessage(s.c_str(), statusRow_);
}

void NavSession::DrawTree() {
  const DirTree& t = gDirTree;
  int count = TreeCount();
  // The panel without focus is drawn in kDimFg.
  uint8_t text = Attr(treeFocus_ ? c_.textFg : kDimFg, c_.textBg), high = Attr(c_.highlightFg, c_.highlightBg);
  // True when an entry after i sits at depth level before the branch at that
  // level ends (an entry of smaller depth).
  auto continues = [&](int i, int level) {
    for (int j = i + 1; j < count; ++j) {
      if (t.entries[j].depth < level) return false;
      if (t.entries[j].depth == level) return true;
    }
    return false;
  };
  for (int r = 0; r < kTreeRows; ++r) {
    int i = treeFirst_ + r;
    std::string prefix, name;
    if (i < count) {
      int depth = t.entries[i].depth;
      // Each ancestor level adds two cells: a bar while that level still has later siblings, else
      // blanks. Example, depths 0 "/", 1 "a", 2 "x", 1 "b": for "x", level 1 finds "b" and draws a
      // bar, and its own level meets "b" (shallower) and draws a corner.
      for (int level = 1; level < depth; ++level) prefix += continues(i, level) ? "\xB3 " : "  ";
      if (depth > 0) prefix += continues(i, depth) ? "\xC3 " : "\xC0 ";
      name = DisplayName(t.entries[i].name);
    }
    // The prefix is cut to the panel width and the name gets what remains; the rest of the row is
    // padded so a shorter name erases the old one.
    prefix = prefix.substr(0, kTreeWidth);
    name = name.substr(0, kTreeWidth - prefix.size());
    PutText(1, kTreeTop + r, prefix, text);
    PutText(1 + static_cast<int>(prefix.size()), kTreeTop + r, name, i == treeSel_ ? high : text);
    int used = static_cast<int>(prefix.size() + name.size());
    PutText(1 + used, kTreeTop + r, std::string(kTreeWidth - used, ' '), text);
  }
  DrawScrollBar();
}

void NavSession::DrawScrollBar() {
  uint8_t attr = Attr(treeFocus_ ? c_.textFg : kDimFg, c_.textBg);
  int count = TreeCount();
  // The thumb moves one cell per tenth of the tree; a tree of fewer than ten
  // directories spreads its entries over the eleven cells.
  int thumb = count >= 10 ? treeSel_ / (count / 10) : (count > 1 ? treeSel_ * 10 / (count - 1) : 0);
  thumb = std::clamp(thumb, 0, 10);
  // The arrows take rows 6 and 18, and the eleven track cells rows 7..17.
  PutText(kScrollColumn, kTreeTop, "\x1E", attr);
  for (int i = 0; i < 11; ++i) PutText(kScrollColumn, kTreeTop + 1 + i, i == thumb ? "\xDB" : "\xB0", attr);
  PutText(kScrollColumn, kTreeTop + 12, "\x1F", attr);
}

void NavSession::ReadList() {
  NavReadList(path_, &list_);
  // NavReadList always adds "..", so the upper bound is at least 0; clearing listDrawn_ makes Run
  // redraw the new entries.
  listSel_ = std::clamp(listSel_, 0, static_cast<int>(list_.entries.size()) - 1);
  listRead_ = true;
  listDrawn_ = false;
}

void NavSession::DrawList() {
  bool focus = !treeFocus_;
  uint8_t text = Attr(focus ? c_.textFg : kDimFg, c_.textBg),
          secondary = Attr(focus ? c_.secondaryFg : kDimFg, c_.textBg), high = Attr(c_.highlightFg, c_.highlightBg);
  int n = static_cast<int>(list_.entries.size());
  // Keep the selection among the 22 shown entries, a column at a time.
  if (listSel_ < listFirst_) listFirst_ = listSel_ / kListRows * kListRows;
  // Example: selection 25 with first 0 gives (25 / 11 - 1) * 11 = 11, showing entries 11..32 with
  // the selection in the second column.
  if (listSel_ >= listFirst_ + kListShown) listFirst_ = (listSel_ / kListRows - 1) * kListRows;
  // The directory shown, its end kept when it is long.
  std::string title = path_.size() > 50 ? path_.substr(path_.size() - 50) : path_;
  title.resize(50, ' ');
  PutText(kListColumns[0], 5, title, text);
  for (int k = 0; k < kListShown; ++k) {
    int i = listFirst_ + k, column = kListColumns[k / kListRows], row = kListTop + k % kListRows;
    if (i >= n) {
      PutText(column, row, std::string(kListEntryWidth, ' '), text);
      continue;
    }
    const NavFileEntry& e = list_.entries[i];
    char name[20];
    // "%-17.17s " cuts or pads the name to 17 characters plus a blank; the 18 characters and the
    // terminator fit in 20 bytes.
    std::snprintf(name, sizeof name, "%-17.17s ", DisplayName(e.name).c_str());
    bool selected = i == listSel_;
    PutText(column, row, e.marked ? "\x10" : " ", selected ? high : text);
    PutText(column + 1, row, name, selected ? high : text);
    PutText(column + 19, row, NavSizeText(e), selected ? high : secondary);
  }
  // Below the second column, a marker shows that entries follow the 22 shown.
  PutText(kListColumns[1], kListTop + kListRows, listFirst_ + kListShown < n ? "\x10" : " ", text);
  listDrawn_ = true;
}

// Scrolls the tree so the selection shows, redraws it and lists the
// selected directory.
void NavSession::ShowTreeSelection() {
  if (treeSel_ < treeFirst_) treeFirst_ = treeSel_;
  // Example: selection 20 with first 0 sets first to 8, putting the selection on the last of the
  // 13 rows.
  if (treeSel_ >= treeFirst_ + kTreeRows) treeFirst_ = treeSel_ - kTreeRows + 1;
  DrawTree();
}

// Only resets the list; Run reads the new directory later, when listRead_ is false and it is idle.
void NavSession::ChangeDirectory(const std::string& dir) {
  path_ = dir;
  listSel_ = listFirst_ = 0;
  listRead_ = false;
}

int NavSession::TreeKey(uint16_t key) {
  if (key == kKeyEscape) return -1;
  if (key == kKeyTab) {
    // In tree mode the list cannot take focus, so Tab does nothing.
    if (!(flags_ & kNavTreeMode)) {
      treeFocus_ = false;
      DrawTree();
      DrawList();
      DrawStatus();
    }
    return 1;
  }
  if ((key & 0xFF) == 'd' || (key & 0xFF) == 'D') {
    int chosen = DriveMenu();
    // DriveMenu returns an index into gNavigator.drives or -1; -1 keeps the current drive.
    std::string drive = chosen >= 0 ? gNavigator.drives[chosen] : gDirTree.drive;
    if (drive != gDirTree.drive) {
      // The old tree is freed before the new walk starts on the same gDirTree, and the panel shows
      // the building message again until it is ready.
      TreeFree();
      treeDrawn_ = false;
      treeSel_ = treeFirst_ = 0;
      ChangeDirectory(drive);
      DrawPanel();
      TreeStart(drive);
    } else if (treeDrawn_) {
      DrawTree();
    }
    DrawStatus();
    return 1;
  }
  if ((key & 0xFF) == 0x0D) {
    // Enter ends the navigator only in tree mode, with path_ set to the selected tree directory.
    if (!(flags_ & kNavTreeMode)) return 1;
    path_ = TreePath(treeSel_);
    return 0;
  }
  int last = TreeCount() - 1, old = treeSel_;
  switch (ExtendedScan(key)) {
    case kScanUp:
      treeSel_ = std::max(treeSel_ - 1, 0);
      break;
    case kScanDown:
      treeSel_ = std::min(treeSel_ + 1, last);
      break;
    case kScanPgUp:
      // PgUp and PgDn move 12, one less than the 13 tree rows.
      treeSel_ = std::max(treeSel_ - 12, 0);
      break;
    case kScanPgDn:
      treeSel_ = std::min(treeSel_ + 12, last);
      break;
    case kScanHome:
      treeSel_ = 0;
      break;
    case kScanEnd:
      treeSel_ = last;
      break;
    default:
      return 1;
  }
  if (treeSel_ != old) {
    ShowTreeSelection();
    // Moving the tree selection also switches the listed directory.
    ChangeDirectory(TreePath(treeSel_));
  }
  return 1;
}

int NavSession::ListKey(uint16_t key, std::string* result) {
  if (key == kKeyEscape) return -1;
  int n = static_cast<int>(list_.entries.size()), old = listSel_;
  uint8_t ch = key & 0xFF;
  if (key == kKeyTab) {
    // Focus returns to the tree only once it is complete.
    if (TreeReady()) {
      treeFocus_ = true;
      DrawList();
      if (treeDrawn_) DrawTree();
      DrawStatus();
    }
    return 1;
  }
  if (ch == 0x0D) {
    NavFileEntry& e = list_.entries[listSel_];
    if (e.attribute == kNavDirectoryAttribute) {
      if (std::strcmp(e.name, ".") == 0) return 1;
      // ".." goes to ParentOf, which keeps the root at "/"; any other directory is appended to
      // path_ with a trailing '/'.
      ChangeDirectory(std::strcmp(e.name, "..") == 0 ? ParentOf(path_) : path_ + e.name + "/");
      if (TreeReady() && treeDrawn_) {
        // The tree selection follows the listed directory once the tree is shown.
        treeSel_ = TreeFind(path_);
        ShowTreeSelection();
      }
      return 1;
    }
    // A file ends the navigator only with kNavChooseFiles.
    if (!(flags_ & kNavChooseFiles)) return 1;
    result->clear();
    for (const NavFileEntry& f : list_.entries)
      if (f.marked) *result += "\"" + path_ + f.name + "\" ";
    if (result->empty()) *result = "\"" + path_ + e.name + "\" ";
    return 0;
  }
  if (ch == ' ') {
    if (!(flags_ & kNavMarkFiles)) return 1;
    NavFileEntry& e = list_.entries[listSel_];
    // Only files can be marked; the selection moves on so repeated Space marks a run.
    if (e.attribute != kNavDirectoryAttribute) e.marked = !e.marked;
    listSel_ = std::min(listSel_ + 1, n - 1);
    DrawList();
    return 1;
  }
  // 0xE0 is excluded because it is the low byte of extended keys.
  if (ch > ' ' && ch != 0x7F && ch != 0xE0) {
    // Jump to the first file whose name starts with the letter typed.
    for (int i = list_.firstFile; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(list_.entries[i].name[0])) == std::tolower(ch)) {
        listSel_ = i;
        break;
      }
  } else {
    switch (ExtendedScan(key)) {
      case kScanUp:
        listSel_ = std::max(listSel_ - 1, 0);
        break;
      case kScanDown:
        listSel_ = std::min(listSel_ + 1, n - 1);
        break;
      case kScanLeft:
      case kScanPgUp:
        // Left and Right move by one column of 11, as PgUp and PgDn do.
        listSel_ = std::max(listSel_ - kListRows, 0);
        break;
      case kScanRight:
      case kScanPgDn:
        listSel_ = std::min(listSel_ + kListRows, n - 1);
        break;
      case kScanHome:
        listSel_ = 0;
        break;
      case kScanEnd:
        listSel_ = n - 1;
        break;
      default:
        break;
    }
  }
  if (listSel_ != old) DrawList();
  return 1;
}

int NavSession::Run(std::string* result) {
  DrawPanel();
  DrawStatus();
  for (;;) {
    bool ready = TreeReady();
    // Runs on the first pass after the walk completes.
    if (ready && !treeDrawn_) {
      // The tree has just been completed: select the directory shown on the
      // right (the root when the tree does not hold it; the list stays).
      treeSel_ = TreeFind(path_);
      // Starting five rows above puts the selection near the top of the panel; ShowTreeSelection
      // corrects it if needed.
      treeFirst_ = std::max(treeSel_ - 5, 0);
      ShowTreeSelection();
      treeDrawn_ = true;
    }
    uint16_t key = 0;
    // Peeking leaves the key waiting, so the work below can be done before it is read.
    bool waiting = KeyboardPeek(&key);
    // Keys for the tree wait until it is complete; Escape, Tab and D work at once.
    bool deferred = waiting && treeFocus_ && !ready && key != kKeyEscape && key != kKeyTab && (key & 0xFF) != 'd' &&
                    (key & 0xFF) != 'D';
    // The list is also read before a key for the focused list, which indexes its entries.
    if (!listRead_ && (!waiting || deferred || !treeFocus_)) ReadList();
    // Drawing waits for idle, so keys typed ahead are handled before a repaint.
    if (!listDrawn_ && (!waiting || deferred)) DrawList();
    if (!waiting || deferred) {
      // With a key already pending the loop sleeps rather than waiting on the keyboard.
      if (deferred)
        SleepMs(10);
      else
        KeyboardWaitAvailable(10);
      continue;
    }
    KeyboardRead(&key, 0);
    int rc = treeFocus_ ? TreeKey(key) : ListKey(key, result);
    // Handlers return 0 for a choice and -1 for Escape; both end the session.
    if (rc <= 0) return rc;
  }
}

}  // namespace

// Picks the longest drive root containing path; the appended '/' stops "/mnt/usb" from matching
// "/mnt/usbx". Example: roots "/" and "/mnt/usb" with path "/mnt/usb/x/" give "/mnt/usb".
std::string NavDriveOf(const std::string& path) {
  std::string best;
  for (const std::string& root : gNavigator.drives) {
    std::string prefix = root.back() == '/' ? root : root + "/";
    bool under = path == root || path.compare(0, prefix.size(), prefix) == 0;
    if (under && root.size() > best.size()) best = root;
  }
  // Without a match it uses the first drive, or "/" when there are none.
  if (best.empty()) best = gNavigator.drives.empty() ? "/" : gNavigator.drives.front();
  return best;
}

std::string NavNormalizePath(const std::string& path) {
  // A relative path is joined to the current directory before it is collapsed.
  std::string full = path.empty() || path[0] != '/' ? DirCurrent() + "/" + path : path;
  // Collapse empty, "." and ".." components.
  std::vector<std::string> parts;
  size_t start = 0;
  // Using <= also processes the part after a trailing '/', which is empty and dropped.
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // Drop names that are not directories (a file name, or a path that does
  // not exist) until a directory remains.
  for (;;) {
    std::string dir = "/";
    for (const std::string& p : parts) dir += p + "/";
    if (parts.empty() || DirIsDirectory(dir)) return dir;
    parts.pop_back();
  }
}

void NavReadList(const std::string& dir, NavFileList* list) {
  std::vector<DirListEntry> read;
  DirList(dir, &read);
  list->entries.clear();
  auto add = [&](const std::string& name, bool directory, uint64_t size) {
    NavFileEntry e{};
    e.attribute = directory ? kNavDirectoryAttribute : 0;
    e.size = static_cast<int64_t>(size);
    // Names longer than e.name are cut off by snprintf.
    std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
    list->entries.push_back(e);
  };
  // ".." always comes first, so the list is never empty.
  add("..", true, 0);
  for (const DirListEntry& r : read)
    if (r.directory) add(r.name, true, 0);
  // firstFile separates the directories, kept in DirList order, from the files, which are sorted
  // by strcmp byte order.
  list->firstFile = static_cast<int>(list->entries.size());
  for (const DirListEntry& r : read)
    if (!r.directory) add(r.name, false, r.size);
  std::sort(list->entries.begin() + list->firstFile, list->entries.end(),
            [](const NavFileEntry& a, const NavFileEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

std::string NavSizeText(const NavFileEntry& entry) {
  if (entry.attribute == kNavDirectoryAttribute) return "<DIR>";
  char text[32];
  // Files under 1024 bytes show as "<  1k"; larger ones show whole kilobytes rounded down, e.g.
  // 5000 bytes as "   4k", capped at the int maximum.
  if (entry.size < 1024)
    std::snprintf(text, sizeof text, "<%3dk", 1);
  else
    std::snprintf(text, sizeof text, "%4dk", static_cast<int>(std::min<int64_t>(entry.size / 1024, 0x7FFFFFFF)));
  return text;
}

int Navigate(std::string& path, int flags, std::string& result, const MenuColors& colors) {
  result.clear();
  // The screen and cursor shape are saved here and restored before returning.
  SavedScreen saved;
  ScreenSave(&saved);
  CursorShape cursor = DisplayGetCursorShape();
  CursorHidden();
  ConWindow(1, 1, 80, 25);
  // The drive menu's items call DirChange, so the starting directory is recorded and restored at
  // the end.
  std::string home = DirCurrent();

  std::string start = NavNormalizePath(path);
  TreeStart(NavDriveOf(start));
  NavSession session(start, flags, colors);
  int rc = session.Run(&result);
  // path changes only when a choice ended the session.
  if (rc == 0) path = session.path();

  // An unfinished walk is stopped and its partial tree dropped; a finished
  // walker is only waited for.
  if (!gDirTree.ready.load())
    TreeFree();
  else if (gDirTree.thread.joinable())
    gDirTree.thread.join();
  // Restores the working directory that the drive menu may have changed.
  if (DirCurrent() != home) DirChange(home);
  DisplaySetCursorShape(cursor);
  ScreenRestore(&saved);
  return rc;
}

int DriveMenu() {
  // The drives that exist, each as a menu item that makes its root current.
  std::vector<std::string> roots;
  // Maps each menu item back to its index in gNavigator.drives, since roots that are not
  // directories are left out.
  std::vector<int> drive;  // index in gNavigator.drives of each item
  for (size_t i = 0; i < gNavigator.drives.size(); ++i)
    if (DirIsDirectory(gNavigator.drives[i])) {
      roots.push_back(gNavigator.drives[i]);
      drive.push_back(static_cast<int>(i));
    }
  // Without any usable root, the menu is not shown and the result is -1 as if aborted.
  if (roots.empty()) return -1;
  int n = static_cast<int>(roots.size());
  std::vector<MenuItem> items(n + 1);
  std::vector<std::string> labels(n);
  std::string help = "\xB1 Arrows=move \xB1 Enter=Select drive";
  const std::string helpEnd = "\xB1 ESC to abort \xB1";
  // Pads so the end text ends at column 79, keeping at least one blank between the parts.
  help += std::string(std::max<int>(79 - help.size() - helpEnd.size(), 1), ' ') + helpEnd;
  // One help line per item, the end item included, used for both help arrays.
  std::vector<const char*> helpLines(n + 1, help.c_str());
  std::string current = NavDriveOf(DirCurrent());
  int initial = 0;
  for (int i = 0; i < n; ++i) {
    labels[i] = "   <" + roots[i] + ">";
    // Hot letter 5 is the first character of the root after "   <"; a 'g' item makes MenuRun call
    // DirChange on the root and return its index + 1.
    MenuItemSet(
        &items[i], labels[i].c_str(), 0, 0, 0, 5, 'g', [](void* value) { DirChange(static_cast<const char*>(value)); },
        const_cast<char*>(roots[i].c_str()));
    // initial is 1-based, so the current drive starts selected.
    if (roots[i] == current) initial = i + 1;
  }
  MenuItemSet(&items[n], kMenuEnd, 0, 0, 0, 0, 'r', nullptr, nullptr);
  int16_t row = gConfig.Display.StatusLineRow;
  int statusRow = row >= 1 && row <= DisplayRows() ? row : DisplayRows();
  // The box fits "   </>"; longer roots widen it.
  int width = 13;
  for (const std::string& label : labels) width = std::max(width, static_cast<int>(label.size()) + 1);
  width = std::min(width, 77);
  int32_t choice = MenuRun(1, 5, width + 2, n + 6, statusRow, items.data(), helpLines.data(), helpLines.data(),
                           kKeyEscape, 0, 0, width, MenuColorsFromConfig(), "Drive", initial, false);
  // Values 1..n map back to drive indexes; Escape's -1 or anything else gives -1.
  return choice > 0 && choice <= n ? drive[choice - 1] : -1;
}
