// The key-set table: one row per key code, one column per set.
#include "keys/key_sets.h"

namespace {

// One key's defaults across all sets. The row ties a key code to the macro text each set gives it.
struct KeySetRow {
  // Matched exactly against the code passed to KeySetBinding, which is the KeyCode of a macro
  // record.
  uint16_t code;
  // Indexed by the set numbers in key_sets.h, so the column order must stay that of
  // kKeySetKestrune through kKeySetBoyan, and of kSetNames.
  const char* text[kKeySetCount];  // Kestrune, Procomm+, Qmodem, Telix, Boyan; null binds nothing
};

// Cursor keys send the same ANSI sequences in every set.
constexpr const char* kHome = "\x1B[H";
constexpr const char* kUp = "\x1B[A";
constexpr const char* kLeft = "\x1B[D";
constexpr const char* kRight = "\x1B[C";
constexpr const char* kEnd = "\x1B[K";
constexpr const char* kDown = "\x1B[B";
// Del sends a single byte, not an escape sequence.
constexpr const char* kDel = "\x7F";

// Rows are in ascending code order for reading only, since the lookup scans them one by one and
// the first row with a code wins. A null entry gives "", so applying that set clears the key's
// macro. A key with no row at all is cleared by every set. Texts in braces name commands, and
// MacroWriteHelpFile lists the first braced name of each macro, so the cursor-key texts never
// reach the help file. Example: with Telix (3), Alt+Q (0x1000) gets {DIALER}, while Kestrune (0)
// leaves it empty.
constexpr KeySetRow kRows[] = {
    {0x0300, {nullptr, nullptr, nullptr, "{PRINTER}", nullptr}},                                     // Ctrl+2
    {0x0F00, {nullptr, nullptr, "{LINEFEEDS}", "{LINEFEEDS}", "{LINEFEEDS}"}},                       // Shift+Tab
    {0x1000, {nullptr, nullptr, "{LEARN SCRIPT}", "{DIALER}", "{DIALER}"}},                          // Alt+Q
    {0x1100, {nullptr, "{XLATETABLES}", "{DOS:DIR /P}", "{XLATETABLES}", "{VIEW FILE}"}},            // Alt+W
    {0x1200, {"{CONFIGEMU}", "{ECHO}", "{ECHO}", "{ECHO}", "{ECHO}"}},                               // Alt+E
    {0x1300, {"{DOS:DIR /P}", "{CAPTURE}", "{DOS}", "{RECEIVE FILES}", "{RUN SCRIPT}"}},             // Alt+R
    {0x1400, {"{XLATETABLES}", nullptr, "{DUMP SCREEN}", "{CONFIGEMU}", "{XLATETABLES}"}},           // Alt+T
    {0x1500, {"{KEYCONFIG}", nullptr, "{FILE MANAGER}", "{LEARN SCRIPT}", nullptr}},                 // Alt+Y
    {0x1600, {"{DUMP SCREEN}", "{CONFIGEMU}", "{SCROLL-BAK}", "{LOG}", "{LOG}"}},                    // Alt+U
    {0x1700, {"{RUN SCRIPT}", "{FILE MANAGER}", nullptr, "{DUMP SCREEN}", nullptr}},                 // Alt+I
    {0x1800, {"{CHANGE DIR}", nullptr, "{CHANGE DIR}", "{CONFIG}", "{SEND ANSI}"}},                  // Alt+O
    {0x1900, {"{PORTCONFIG}", "{PORTCONFIG}", "{PORTCONFIG}", "{PORTCONFIG}", "{PORTCONFIG}"}},      // Alt+P
    {0x1E00, {"{SEND ANSI}", "{VIEW FILE}", "{XLATETABLES}", "{VIEW FILE}", "{CONFIGEMU}"}},         // Alt+A
    {0x1F00, {"{DOS}", "{CONFIG}", nullptr, "{SEND FILES}", "{DUMP SCREEN}"}},                       // Alt+S
    {0x2000, {"{DIALER}", "{DIALER}", "{DIALER}", "{DIALER}", "{DIALER}"}},                          // Alt+D
    {0x2100, {"{FILE MANAGER}", "{DOS:DIR /P}", "{RUN SCRIPT}", "{FILE MANAGER}", "{FILE MANAGER}"}},  // Alt+F
    {0x2200, {"{CHANGE DRIVE}", "{DUMP SCREEN}", "{CONFIGEMU}", "{RUN SCRIPT}", "{LINES}"}},         // Alt+G
    {0x2300, {"{HANG-UP}", "{HANG-UP}", "{HANG-UP}", "{HANG-UP}", "{HANG-UP}"}},                     // Alt+H
    {0x2400, {nullptr, nullptr, "{MACROCONFIG}", "{DOS}", "{DOS}"}},                                 // Alt+J
    {0x2500, {"{CAPTURE}", nullptr, nullptr, "{MACROCONFIG}", "{KEYCONFIG}"}},                       // Alt+K
    {0x2600, {"{LEARN SCRIPT}", "{PRINTER}", "{CHANGE DRIVE}", "{CAPTURE}", "{CAPTURE}"}},           // Alt+L
    {0x2C00, {nullptr, "{HELPSCREEN}", "{BSISDEL}", "{HELPSCREEN}", "{CLRSCR}"}},                    // Alt+Z
    {0x2D00, {"{EXIT}", "{EXIT}", "{EXIT}", "{EXIT}", "{EXIT}"}},                                    // Alt+X
    {0x2E00, {"{CLRSCR}", "{CLRSCR}", "{CLRSCR}", "{CLRSCR}", "{CONFIG}"}},                          // Alt+C
    {0x2F00, {"{VIEW FILE}", "{VIEW FILE}", "{VIEW FILE}", nullptr, "{VIEW FILE}"}},                 // Alt+V
    {0x3000, {"{SEND BREAK}", "{SEND BREAK}", nullptr, "{SCROLL-BACK}", nullptr}},                   // Alt+B
    {0x3100, {"{CONFIG}", "{SEND ANSI}", "{CONFIG}", "{SEND ANSI}", "{CHANGE DIR}"}},                // Alt+N
    {0x3200, {"{MACROCONFIG}", "{MACROCONFIG}", nullptr, nullptr, "{MACROCONFIG}"}},                 // Alt+M
    {0x3600, {nullptr, nullptr, nullptr, nullptr, "{HELPSCREEN}"}},                                  // right Shift
    {0x3B00, {nullptr, nullptr, "{HELPSCREEN}", nullptr, nullptr}},                                  // F1
    {0x4700, {kHome, kHome, kHome, kHome, kHome}},                                                   // Home
    {0x4800, {kUp, kUp, kUp, kUp, kUp}},                                                             // Up
    {0x4900, {"{SEND FILES}", "{SEND FILES}", "{SEND FILES}", "{SEND FILES}", "{SEND FILES}"}},      // PgUp
    {0x4B00, {kLeft, kLeft, kLeft, kLeft, kLeft}},                                                   // Left
    {0x4D00, {kRight, kRight, kRight, kRight, kRight}},                                              // Right
    {0x4F00, {kEnd, kEnd, kEnd, kEnd, kEnd}},                                                        // End
    {0x5000, {kDown, kDown, kDown, kDown, kDown}},                                                   // Down
    {0x5100,
     {"{RECEIVE FILES}", "{RECEIVE FILES}", "{RECEIVE FILES}", "{RECEIVE FILES}", "{RECEIVE FILES}"}},  // PgDn
    {0x5300, {kDel, kDel, kDel, kDel, kDel}},                                                        // Del
    {0x6800, {nullptr, "{LOG}", nullptr, nullptr, nullptr}},                                         // Alt+F1
    {0x6A00, {nullptr, "{LINEFEEDS}", nullptr, nullptr, nullptr}},                                   // Alt+F3
    {0x6B00, {nullptr, "{DOS}", nullptr, nullptr, nullptr}},                                         // Alt+F4
    {0x6C00, {nullptr, "{RUN SCRIPT}", nullptr, nullptr, nullptr}},                                  // Alt+F5
    {0x6D00, {nullptr, "{SCROLL-BACK}", nullptr, nullptr, nullptr}},                                 // Alt+F6
    {0x6E00, {nullptr, "{CHANGE DIR}", nullptr, nullptr, nullptr}},                                  // Alt+F7
    {0x6F00, {nullptr, "{KEYCONFIG}", nullptr, nullptr, nullptr}},                                   // Alt+F8
    {0x7000, {nullptr, "{CHANGE DRIVE}", nullptr, nullptr, nullptr}},                                // Alt+F9
    {0x7100, {nullptr, "{LEARN SCRIPT}", nullptr, nullptr, nullptr}},                                // Alt+F10
    {0x7200, {nullptr, nullptr, nullptr, nullptr, "{PRINTER}"}},                                     // Ctrl+PrtSc
    {0x7500, {nullptr, nullptr, "{SEND BREAK}", "{SEND BREAK}", "{SEND BREAK}"}},                    // Ctrl+End
    {0x7700, {"{HELPSCREEN}", nullptr, "{CAPTURE}", nullptr, "{HELPSCREEN}"}},                       // Ctrl+Home
    {0x7800, {"{LOG}", "{SCROLL-BAK}", "{XFLOW}", "{DOS:DIR /P}", nullptr}},                         // Alt+1
    {0x7900, {"{PRINTER}", "{XFLOW}", "{CGA25}", "{KEYCONFIG}", "{SCROLL-BAK}"}},                    // Alt+2
    {0x7A00, {"{ECHO}", "{DOORWAY}", nullptr, "{CHANGE DRIVE}", "{XFLOW}"}},                         // Alt+3
    {0x7B00, {"{SCROLL-BAK}", "{STATUS}", "{LINES}", "{CHANGE DIR}", "{DOORWAY}"}},                  // Alt+4
    {0x7C00, {"{XFLOW}", "{CGA25}", nullptr, "{SCROLL-BAK}", "{STATUS}"}},                           // Alt+5
    {0x7D00, {"{DOORWAY}", "{LINES}", "{KEYCONFIG}", "{XFLOW}", "{CGA25}"}},                         // Alt+6
    {0x7E00, {"{STATUS}", nullptr, "{SEND ANSI}", "{STATUS}", "{CHANGE DRIVE}"}},                    // Alt+7
    {0x7F00, {"{LINEFEEDS}", nullptr, nullptr, "{CGA25}", "{LEARN SCRIPT}"}},                        // Alt+8
    {0x8000, {"{LINES}", nullptr, "{PRINTER}", "{LINES}", "{BSISDEL}"}},                             // Alt+9
    {0x8100, {"{BSISDEL}", "{BSISDEL}", "{LOG}", "{BSISDEL}", "{DOS:DIR /P}"}},                      // Alt+0
    {0x8200, {nullptr, nullptr, "{STATUS}", nullptr, nullptr}},                                      // Alt+-
    {0x8300, {nullptr, nullptr, "{DOORWAY}", "{DOORWAY}", nullptr}},                                 // Alt+=
    {0x9800, {"{SCROLL-BACK}", nullptr, "{SCROLL-BACK}", nullptr, "{SCROLL-BACK}"}},                 // Alt+Up
};

// Menu names in the same order as the text columns of kRows.
constexpr const char* kSetNames[kKeySetCount] = {"Kestrune", "Procomm+", "Qmodem", "Telix", "Boyan"};

}  // namespace

// Example: code 0x2C00 with set 2 gives "{BSISDEL}", with set 1 it gives "{HELPSCREEN}", and with
// set 0 the entry is null, so it gives "". The returned strings are literals and stay valid for
// the whole run.
const char* KeySetBinding(uint16_t code, int set) {
  // Checked before the search so that an out-of-range set never indexes a row's text array.
  if (set < 0 || set >= kKeySetCount) return "";
  for (const KeySetRow& row : kRows)
    if (row.code == code) return row.text[set] ? row.text[set] : "";
  // A code that has no row binds nothing in any set.
  return "";
}

// Out-of-range set numbers give "", as KeySetBinding does.
const char* KeySetName(int set) { return set >= 0 && set < kKeySetCount ? kSetNames[set] : ""; }
