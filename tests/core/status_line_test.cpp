// The status line text for toggles, times and line settings.
#include <gtest/gtest.h>

#include "core/status_line.h"

namespace {

// The baseline is COM1 open at 2400 N81 with carrier, the port, timer and clock parts shown, a
// clock of 00:05:09 and no flags. Each case changes only what it tests.
StatusInputs Base() {
  StatusInputs in{};
  in.portOpen = true;
  in.port = 1;
  in.speed = 2400;
  in.parity = 0;
  in.dataBits = 8;
  in.stopBits = 1;
  in.statusPort = in.statusOnlineTimer = in.statusClock = true;
  in.carrier = true;
  in.onlineSeconds = 0;
  in.hour = 0;
  in.minute = 5;
  in.second = 9;
  in.emulationName = "ANSI";
  return in;
}

struct StatusCase {
  const char* name;
  // The change edits the baseline inputs. In expected, '#' stands for byte 0xB1 so the table stays
  // readable.
  void (*change)(StatusInputs&);
  const char* expected;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusLineText : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineText, Builds) {
  StatusInputs in = Base();
  GetParam().change(in);
  std::string line = StatusLineBuild(in);
  std::string expected = GetParam().expected;
  // Every '#' is swapped for 0xB1 before comparing, so the expected text itself must not contain a
  // literal '#'.
  for (char& c : expected)
    if (c == '#') c = '\xB1';
  EXPECT_EQ(line, expected);
}

// The clock shows hour 0 as 12A, 12 as 12P and 13 as " 1" with P. The timer wraps at a day:
// 25*3600 is 90000 seconds, and 90000-86400 is 3600, which shows as 1:00:00. Port 9 shows PIPE and
// parity 1 shows E. A dropped carrier shows Offline. With the port part off, the field reads PORT
// NOT READY as for a closed port. With UTF-8 on, the emulation name is cut to seven characters so
// " UTF-8" fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLineText,
    ::testing::Values(
        StatusCase{"MidnightHourIs12A", [](StatusInputs&) {},
                   "# KR # COM1  2400 N81 #  0:00:00 # 12:05:09A #                 # ANSI          #"},
        StatusCase{"NoonIs12P", [](StatusInputs& i) { i.hour = 12; i.minute = 0; i.second = 0; },
                   "# KR # COM1  2400 N81 #  0:00:00 # 12:00:00P #                 # ANSI          #"},
        StatusCase{"AfternoonHasLeadingSpace", [](StatusInputs& i) { i.hour = 13; i.minute = 15; i.second = 0; },
                   "# KR # COM1  2400 N81 #  0:00:00 #  1:15:00P #                 # ANSI          #"},
        StatusCase{"TwentyFiveHoursOnline", [](StatusInputs& i) { i.onlineSeconds = 25 * 3600; },
                   "# KR # COM1  2400 N81 #  1:00:00 # 12:05:09A #                 # ANSI          #"},
        StatusCase{"OfflineSocketLine",
                   [](StatusInputs& i) { i.carrier = false; i.port = 9; i.speed = 57600; i.parity = 1; i.dataBits = 7; },
                   "# KR # PIPE 57600 E71 # Offline  # 12:05:09A #                 # ANSI          #"},
        StatusCase{"Utf8LineAfterTheEmulation", [](StatusInputs& i) { i.lineUtf8 = true; },
                   "# KR # COM1  2400 N81 #  0:00:00 # 12:05:09A #                 # ANSI UTF-8    #"},
        StatusCase{"Utf8LineCutsALongName", [](StatusInputs& i) { i.lineUtf8 = true; i.emulationName = "0+ Avatar"; },
                   "# KR # COM1  2400 N81 #  0:00:00 # 12:05:09A #                 # 0+ Avat UTF-8 #"},
        StatusCase{"NoDevice", [](StatusInputs& i) { i.portOpen = false; },
                   "# KR # PORT NOT READY #  0:00:00 # 12:05:09A #                 # ANSI          #"},
        StatusCase{"PartsOff",
                   [](StatusInputs& i) { i.statusClock = false; i.statusOnlineTimer = false; i.statusPort = false; },
                   "# KR # PORT NOT READY #         #                            # ANSI          #"},
        StatusCase{"AllFlags",
                   [](StatusInputs& i) {
                     // Each flag shows as one letter in a fixed order, L P C E X F R B, filling
                     // the space that is blank when all flags are off.
                     i.log = i.printer = i.capture = i.echo = i.xonXoff = i.lineFeeds = i.rtsCts = i.biosVideo = true;
                     i.emulationName = "0+ Avatar";
                   },
                   "# KR # COM1  2400 N81 #  0:00:00 # 12:05:09A # L P C E X F R B # 0+ Avatar     #"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
