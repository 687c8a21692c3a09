// The progress window drawn on the in-memory display, compared cell by cell
// (character and attribute) with its layout: twelve rows of 39 cells from
// column 35, row 12, with the fields at their places, and nothing drawn
// outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/display.h"
#include "port/port_driver.h"
#include "port/port_state.h"
#include "transfer/progress.h"

namespace {

// Distinct colours, so that a cell drawn in the wrong one shows.
constexpr int kMenuFg = 14, kMenuBg = 1, kSecondaryFg = 11, kBorderFg = 12, kHighlightBg = 3;
constexpr int kHelpFg = 0, kHelpBg = 7;
constexpr uint8_t kOutside = 0x07;  // the cells around the window: '.' on 7

uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15)); }

uint32_t gNow = 0;
uint32_t FakeClock() { return gNow; }

// Bytes the port has counted since the counters were last reset.
void LineCounted(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(gPort.queueMutex);
  gPort.rxTotal = bytes;
}

// What one case expects in the fields.  Texts are given as they show,
// blanks included; an empty time leaves the row's blanks.
struct Case {
  const char* name;
  std::function<void()> run;  // after ProgressOpen and ProgressReset(Download)
  int statusLead;
  std::string status;
  int nameLead;
  std::string fileName;
  int bar;  // cells of the bar, -1 when " Info not available " still shows
  std::string time;
  std::string bytes;
  std::string cps;
  std::string errorCount;
  std::string error;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The window's rows as the layout gives them, with the case's fields put at
// their places (column, row counted from 1 inside the window).
struct Expected {
  std::string text[12];
  std::vector<uint8_t> attr[12];

  Expected() {
    const std::string upper(39, '\xDF'), lower(39, '\xDC'), blank(39, ' ');
    const char* rows[12] = {upper.c_str(),
                            "        File Transfer Information      ",
                            lower.c_str(),
                            blank.c_str(),
                            blank.c_str(),
                            "     0%  Info not available  100%      ",
                            lower.c_str(),
                            blank.c_str(),
                            "  Time         minutes left            ",
                            "  Bytes                      CPS       ",
                            "  Errors          [                  ] ",
                            lower.c_str()};
    const uint8_t field = Attr(kMenuFg, kMenuBg);
    const uint8_t rowAttr[12] = {Attr(kBorderFg, kHighlightBg), Attr(kSecondaryFg, kHighlightBg),
                                 Attr(kBorderFg, kHighlightBg), field, field, field,
                                 Attr(kBorderFg, kMenuBg),      field, field, field, field,
                                 Attr(kBorderFg, kMenuBg)};
    for (int r = 0; r < 12; ++r) {
      text[r] = rows[r];
      EXPECT_EQ(text[r].size(), 39u) << "layout row " << r + 1;
      attr[r].assign(39, rowAttr[r]);
    }
    for (int c = 9; c <= 28; ++c) attr[5][c - 1] = Attr(kMenuFg, 0);  // " Info not available " on black
  }

  void Put(int column, int row, const std::string& s) {
    ASSERT_LE(column - 1 + s.size(), 39u) << "field text past the row: " << s;
    text[row - 1].replace(column - 1, s.size(), s);
  }
};

class ProgressWindow : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    ConfigSetCreationDefaults(0, 25);
    ColorsBlock& c = gConfig.Colors;
    c.MenuFg = kMenuFg;
    c.MenuBg = kMenuBg;
    c.MenuSecondaryFg = kSecondaryFg;
    c.MenuBorderFg = kBorderFg;
    c.MenuHighlightBg = kHighlightBg;
    c.StatusLineFg = kHelpFg;
    c.StatusLineBg = kHelpBg;
    gConfig.Options.IgnoreCarrier = 1;
    gProgress = ProgressState{};
    DisplaySetRows(25);
    for (int r = 0; r < 25; ++r) DisplayFillCells(r, 0, '.', kOutside, 80);
    gNow = 100000;
    PortSetClockFunction(FakeClock);
    {
      std::lock_guard<std::mutex> lock(gPort.queueMutex);
      gPort.rxTotal = 0;
      gPort.txTotal = 0;
    }
  }
  void TearDown() override {
    PortSetClockFunction(nullptr);
    PortResetCounters();
    gProgress = ProgressState{};
    gConfig = saved_;
  }

  // One whole display row (0-based): its characters, and its attributes as
  // two hex digits a cell.
  static std::string Chars(int row) { return DisplayRowText(row); }
  static std::string Attrs(int row) {
    std::vector<uint8_t> a(80);
    for (int c = 0; c < 80; ++c) a[c] = DisplayAttributeAt(row, c);
    return Hex(a);
  }
  static std::string Hex(const std::vector<uint8_t>& attrs) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t a : attrs) {
      s += digits[a >> 4];
      s += digits[a & 15];
    }
    return s;
  }

 private:
  Config saved_;
};

TEST_P(ProgressWindow, ShowsTheLayoutCellByCell) {
  const Case& k = GetParam();
  ProgressOpen();
  ProgressReset(TransferDirection::Download);
  k.run();

  Expected e;
  e.Put(1, 4, std::string(k.statusLead, ' ') + k.status);
  e.Put(1, 5, std::string(k.nameLead, ' ') + k.fileName);
  if (k.bar >= 0) {
    e.Put(9, 6, std::string(k.bar, '\xDB') + std::string(20 - k.bar, ' '));
    for (int c = 9; c <= 28; ++c) e.attr[5][c - 1] = Attr(15, 0);
  }
  if (!k.time.empty()) e.Put(10, 9, k.time);
  e.Put(10, 10, k.bytes);
  e.Put(34, 10, k.cps);
  e.Put(10, 11, k.errorCount);
  e.Put(20, 11, k.error);

  for (int r = 0; r < 25; ++r) {
    std::string chars(80, '.');
    std::vector<uint8_t> attrs(80, kOutside);
    if (r >= 11 && r <= 22) {
      chars.replace(34, 39, e.text[r - 11]);
      std::copy(e.attr[r - 11].begin(), e.attr[r - 11].end(), attrs.begin() + 34);
    } else if (r == 24) {
      chars = "\xB1 Transferring file \xB1 Press ESC to cancel transfer";
      chars.resize(79, ' ');
      chars += '\xB1';
      attrs.assign(80, Attr(kHelpFg, kHelpBg));
    }
    EXPECT_EQ(Chars(r), chars) << "screen row " << r + 1;
    EXPECT_EQ(Attrs(r), Hex(attrs)) << "attributes of screen row " << r + 1;
  }
}

const std::string kNoErrors = "no errors occured ";

INSTANTIATE_TEST_SUITE_P(
    States, ProgressWindow,
    ::testing::Values(
        Case{"FreshWindow", [] {}, 0, "", 0, "", -1, "", "0", "------", "0", kNoErrors},
        Case{"SmallFileBeforeTheFirstRate",
             [] {
               ProgressStatus("Receiving");
               ProgressFileName("REPORT.TXT");
               ProgressFileSize(3000);
               ProgressBytes(1000);
             },
             15, "Receiving", 14, "REPORT.TXT", 6, "", "1,000 of 3,000", "------", "0", kNoErrors},
        // Done within the first second: no rate was measured, nothing is left.
        Case{"ShortFileDoneWithinTheFirstSecond",
             [] {
               ProgressFileSize(3000);
               ProgressBytes(0);
               gNow += 300;
               LineCounted(3100);
               ProgressBytes(3000);
             },
             0, "", 0, "", 20, "  0.0", "3,000 of 3,000", "------", "0", kNoErrors},
        Case{"MegabytesInKilobytes",
             [] {
               ProgressFileSize(3145728);
               ProgressBytes(512);
               gNow += 10000;
               LineCounted(1537024);
               ProgressBytes(1537024);
             },
             0, "", 0, "", 9, "  0.1", "1,501K of 3,072K", "153702", "0", kNoErrors},
        Case{"OverFourGigabytesInMegabytes",
             [] {
               ProgressFileSize(5000000000L);
               ProgressBytes(512);
               gNow += 1000000;
               LineCounted(4000000000U);
               ProgressBytes(4500000000L);
             },
             0, "", 0, "", 18, "  2.0", "4,291M of 4,768M", "3906K ", "0", kNoErrors},
        Case{"SizeNeverGiven",
             [] {
               ProgressBytes(512);
               gNow += 10000;
               LineCounted(12345678);
               ProgressBytes(12345678);
             },
             0, "", 0, "", -1, "", "12,345,678", "1205K ", "0", kNoErrors},
        // A slow line: whole minutes when they do not fit with tenths,
        // thousands of minutes when whole minutes do not fit either.
        Case{"ThousandsOfMinutesLeft",
             [] {
               ProgressFileSize(5000000000L);
               ProgressBytes(512);
               gNow += 10000;
               LineCounted(240000);
               ProgressBytes(240000);
             },
             0, "", 0, "", 0, " 3472", "0M of 4,768M", "24000 ", "0", kNoErrors},
        Case{"HundredsOfThousandsOfMinutesLeft",
             [] {
               ProgressFileSize(5000000000L);
               ProgressBytes(512);
               gNow += 10000;
               LineCounted(2400);
               ProgressBytes(2400);
             },
             0, "", 0, "", 0, " 347K", "0M of 4,768M", "240   ", "0", kNoErrors},
        Case{"LongTexts",
             [] {
               ProgressStatus("Waiting for the sender to repeat the last frame");
               ProgressFileName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
               ProgressErrorCount(12);
               ProgressError("Bad CRC on data subpacket");
             },
             0, "Waiting for the sender to repeat the l", 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", -1, "", "0",
             "------", "12", "Bad CRC on data su"},
        Case{"ShortErrorAfterALongOne",
             [] {
               ProgressErrorCount(12);
               ProgressError("Bad CRC on data subpacket");
               ProgressErrorCount(3);
               ProgressError("Timeout");
             },
             0, "", 0, "", -1, "", "0", "------", "3", "Timeout           "}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
