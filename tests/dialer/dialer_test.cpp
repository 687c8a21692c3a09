// The dialer: what the modem's answer lines mean, the speed a connection
// announces, numbers with dialing codes on the line, and whole dial runs
// against a scripted modem at the far end of a socket line, with keys in the
// keyboard queue and the panel read off the display.
#include "dialer/dialer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_state.h"
#include "dialer/dial_panel.h"
#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"
#include "support/line_peer.h"
#include "support/port_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Answer lines and connect speeds.

class DialerAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gConfig;
    ConfigSetCreationDefaults(0, 25);
    // Lower case on purpose: the match upper-cases them in place.
    CONFIG_SET_TEXT(gConfig.Modem.ConnectMessage, "connect");
    CONFIG_SET_TEXT(gConfig.Modem.NoConnect1, "no dial tone");
    CONFIG_SET_TEXT(gConfig.Modem.NoConnect2, "voice");
    CONFIG_SET_TEXT(gConfig.Modem.NoConnect3, "no carrier");
    CONFIG_SET_TEXT(gConfig.Modem.NoConnect4, "no answer");
    CONFIG_SET_TEXT(gConfig.Modem.ModemError, "error");
  }
  void TearDown() override { gConfig = saved_; }
  Config saved_;
};

TEST_F(DialerAnswerTest, LinesAreJudgedInOrderAgainstUpperCasedStrings) {
  const struct {
    const char* line;
    AnswerKind kind;
    const char* message;
  } cases[] = {
      {"BUSY", AnswerKind::Busy, "Alpha was busy"},
      {"busy", AnswerKind::Busy, "Alpha was busy"},
      // Busy is tested before the connect message.
      {"CONNECT BUSY", AnswerKind::Busy, "Alpha was busy"},
      {"Connect 2400", AnswerKind::Connect, ""},
      {"NO CARRIER", AnswerKind::NoConnect, "Unable to connect to Alpha: NO CARRIER"},
      // Message 2 comes before message 3 when a line holds both.
      {"VOICE, NO CARRIER", AnswerKind::NoConnect, "Unable to connect to Alpha: VOICE"},
      {"no answer", AnswerKind::NoConnect, "Unable to connect to Alpha: NO ANSWER"},
      {"ERROR", AnswerKind::Error, "Error response : ERROR"},
      {"RING", AnswerKind::None, ""},
      {"ATDT5551234", AnswerKind::None, ""},
      {"", AnswerKind::None, ""},
  };
  for (const auto& c : cases) {
    AnswerMatch m = MatchAnswer(c.line, "Alpha");
    EXPECT_EQ(m.kind, c.kind) << c.line;
    EXPECT_EQ(m.message, c.message) << c.line;
  }
  EXPECT_EQ(CONFIG_TEXT(gConfig.Modem.ConnectMessage), "CONNECT");
  EXPECT_EQ(CONFIG_TEXT(gConfig.Modem.NoConnect3), "NO CARRIER");
  EXPECT_EQ(CONFIG_TEXT(gConfig.Modem.ModemError), "ERROR");
}

TEST_F(DialerAnswerTest, AnEmptyUnableToConnectStringMatchesEveryOtherLine) {
  CONFIG_SET_TEXT(gConfig.Modem.NoConnect2, "");
  const struct {
    const char* line;
    AnswerKind kind;
    const char* message;
  } cases[] = {
      {"BUSY", AnswerKind::Busy, "Beta was busy"},
      {"CONNECT 9600", AnswerKind::Connect, ""},
      {"NO DIAL TONE", AnswerKind::NoConnect, "Unable to connect to Beta: NO DIAL TONE"},
      {"RING", AnswerKind::NoConnect, "Unable to connect to Beta: "},
      {"ERROR", AnswerKind::NoConnect, "Unable to connect to Beta: "},
      {"", AnswerKind::NoConnect, "Unable to connect to Beta: "},
  };
  for (const auto& c : cases) {
    AnswerMatch m = MatchAnswer(c.line, "Beta");
    EXPECT_EQ(m.kind, c.kind) << c.line;
    EXPECT_EQ(m.message, c.message) << c.line;
  }
}

TEST(DialerConnectSpeed, TheLastKnownSpeedInTheLineWins) {
  const struct {
    const char* line;
    int32_t speed;
  } cases[] = {
      {"CONNECT 2400", 2400},      {"CONNECT 14400/ARQ", 14400},
      {"CONNECT 57600", 9600},  // not a speed the dialer knows: the entry's
      {"CONNECT", 9600},           {"CONNECT 115200", 115200},
      {"CONNECT 1200/2400", 2400}, {"CONNECT 38400/V42BIS", 38400},
  };
  for (const auto& c : cases) EXPECT_EQ(ConnectSpeedFromAnswer(c.line, 9600), c.speed) << c.line;
}

TEST(DialerClock, TwelveHourClock) {
  const struct {
    int hour, minute, second;
    const char* text;
  } cases[] = {{0, 5, 9, "12:05:09"}, {9, 30, 0, " 9:30:00"}, {12, 0, 1, "12:00:01"}, {23, 59, 59, "11:59:59"}};
  for (const auto& c : cases) {
    struct tm t {};
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(DialClockText(t), c.text);
  }
}

// ---------------------------------------------------------------------------
// The line: numbers and whole dial runs over a socket line.

// What the test's sleeps saw: the dialer's sleeps are recorded and last a
// millisecond, enough for the far end to answer between the cycles.
struct SleepLog {
  // Answer-wait steps of 25 ms slept before the first redial pause.
  int answerSteps = 0;
  bool pausing = false;        // a redial pause was seen
  std::string messageAtPause;  // the panel's last-attempt row then
  int pauseSteps = 0;          // 25 ms steps slept in redial pauses
  int escAtPauseStep = 0;      // ESC is pressed at this pause step (0: never)
};
SleepLog gSleeps;

constexpr int kPageSize = 10;
constexpr int kPanelTop = kPageSize + 9;  // display row of the panel's top bar (1-based)
constexpr int kStepsPerSecond = 40;

std::string DisplayRow(int row) {
  std::string s = DisplayRowText(row - 1);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

void DialerTestSleep(int ms) {
  const bool pause = DisplayRow(kPanelTop + 1).find("Pausing...") != std::string::npos;
  if (pause && !gSleeps.pausing) {
    gSleeps.pausing = true;
    gSleeps.messageAtPause = DisplayRow(kPanelTop + 3);
  }
  if (ms == 25) {
    if (!gSleeps.pausing) ++gSleeps.answerSteps;
    if (pause && ++gSleeps.pauseSteps == gSleeps.escAtPauseStep) KeyboardPush(0x011B);
  }
  if (ms > 0) SleepMs(1);
}

// Every screen the display showed, as rows, recorded on each change.
std::vector<std::vector<std::string>> gScreens;
void RecordScreen() {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) rows.push_back(DisplayRowText(r));
  gScreens.push_back(rows);
}
bool Seen(const std::string& text) {
  for (const auto& screen : gScreens)
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
  return false;
}

// A Hayes modem at the far end: reads the command lines the dialer sends
// and answers a dial command with the reply set for its number.
class ScriptedModem {
 public:
  ScriptedModem(SocketPeer& peer, std::map<std::string, std::string> replies)
      : peer_(peer), replies_(std::move(replies)), thread_([this] { Run(); }) {}
  ~ScriptedModem() { Stop(); }
  // Everything the modem received.
  const std::string& Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return heard_;
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      std::string chunk = peer_.Receive(1, 10);
      heard_ += chunk;
      pending += chunk;
      for (size_t cr; (cr = pending.find('\r')) != std::string::npos; pending.erase(0, cr + 1)) {
        std::string line = pending.substr(0, cr);
        if (line.rfind("ATDT", 0) != 0) continue;
        auto reply = replies_.find(line.substr(4));
        if (reply != replies_.end()) peer_.Send(reply->second);
      }
    }
  }

  SocketPeer& peer_;
  std::map<std::string, std::string> replies_;
  std::atomic<bool> stop_{false};
  std::string heard_;
  std::thread thread_;
};

void SetEntry(int slot, const char* name, const char* number, uint8_t mark) {
  PhoneEntry& e = gPhoneBook.entries[slot];
  std::memset(&e, 0, sizeof e);
  ENTRY_SET_TEXT(e.name, name);
  ENTRY_SET_TEXT(e.number, number);
  e.speed = 2400;
  e.data_bits = 8;
  e.parity = 0;
  e.stop_bits = 1;
  e.emulation = 'T';
  e.protocol = 'X';
  gPhoneBook.marks[slot] = mark;
}

std::vector<std::string> gLearnStarts;

class DialerLineTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    ConfigSetCreationDefaults(0, 25);
    Config& cfg = gConfig;
    // Long enough for the scripted modem under any load; the runs that wait
    // for no answer set their own.
    cfg.Options.ConnectTimeout = 60;
    cfg.Options.RedialWait = 1;
    cfg.Options.DialPacing = 0;
    cfg.Options.Music = 0;
    cfg.Options.ConnectPopup = 0;
    cfg.Options.LineFeeds = 1;
    cfg.Options.Echo = 0;
    cfg.Options.Emulation = 0;
    cfg.Line.Speed = 9600;
    cfg.Line.LockedPort = 0;

    DisplaySetRows(25);
    for (int r = 0; r < 25; ++r) DisplayFillCells(r, 0, ' ', 7, 80);
    KeyboardFlush();
    ConWindow(1, 1, 80, 25);
    gWindowStack.count = 0;
    VsRelease();
    VsInit(24);

    std::memset(gPhoneBook.entries, 0, sizeof gPhoneBook.entries);
    std::memset(gPhoneBook.header, 0, sizeof gPhoneBook.header);
    std::memset(gPhoneBook.marks, 0, sizeof gPhoneBook.marks);
    gPhoneBook.kind = kBookNative;
    gPhoneBook.lastSlot = kPhoneSlots - 1;
    gPhoneBook.current = 0;
    gPhoneBook.selected = 0;
    gPhoneBook.exists = true;

    gDialer = DialerState{};
    gSleeps = SleepLog{};
    gScreens.clear();
    gLearnStarts.clear();
    DialerSetSleepFunction(DialerTestSleep);

    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ASSERT_TRUE(peer_->listening());
    cfg.Line.Port = 9;
    CONFIG_SET_TEXT(cfg.Line.PipeName, peer_->path());
    PortOpen(9, 9600, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
  }
  void TearDown() override {
    DisplaySetChangeListener(nullptr);
    gScreens.clear();
    DialerSetSleepFunction(nullptr);
    DialerSetLearnStarter(nullptr);
    gDialer = DialerState{};
    gEmulationOps = EmulationOps{};
    KeyboardFlush();
    PortFixture::TearDown();
    peer_.reset();
  }

  static void Record() { DisplaySetChangeListener(&RecordScreen); }

  // The usage log in the test directory, open while the dialer runs.
  void OpenLog() {
    CONFIG_SET_TEXT(gConfig.Options.LogFile, dir_.File("use.log"));
    KeyboardPush(0x3920);  // closes the "Log started" box at once
    LogStart(false);
    KeyboardFlush();
  }
  std::string CloseLog() {
    KeyboardPush(0x3920);
    LogStop(0);
    KeyboardFlush();
    return ReadFileBytes(dir_.File("use.log"));
  }

  // What the line carried since the last look: a marker byte is written
  // after it and read up to, so no waiting for silence is needed.
  std::string LineSoFar() {
    PortWriteRaw(0xFF);
    std::string got = ReadUntil(peer_->client(), "\xFF");
    EXPECT_FALSE(got.empty()) << "marker not received";
    if (!got.empty()) got.pop_back();
    return got;
  }

  static std::string Today() {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
    return text;
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};

TEST_F(DialerLineTest, NumbersGoOutUpperCasedWithDialingCodesInCaretNotation) {
  BookSetDialCode('A', "9^~");
  BookSetDialCode('B', "1^M");
  gConfig.Options.DialPacing = 7;
  char number[41] = "b5a^xw-,";
  DialNumber(number);
  EXPECT_STREQ(number, "B5A^XW-,");
  EXPECT_EQ(LineSoFar(), "1\r59^XW-,");
  // The pacing after every character sent, codes included; "^~" is a half
  // second pause of its own.
  EXPECT_EQ(pauses, (std::vector<int>{7, 7, 7, 7, 0, 500, 7, 7, 7, 7, 7, 7}));
}

// Numbers the virtual modem dials over the network go out as they stand:
// their letters are neither upper-cased nor taken for dialing codes.
TEST_F(DialerLineTest, NetworkAddressesGoOutAsTheyStand) {
  BookSetDialCode('A', "9,");
  BookSetDialCode('B', "1");
  gConfig.Options.DialPacing = 0;
  const std::pair<const char*, bool> cases[] = {
      {"bbs.example.org:23", true}, {"/tmp/Bbs.sock", true}, {"localhost", true},
      {"a555-1234", false}, {"B1W555P2T", false}, {"^m5", false},
  };
  for (const auto& [text, network] : cases) EXPECT_EQ(NumberIsNetworkAddress(text), network) << text;
  char number[41] = "Bbs.Example.org:2323";
  DialNumber(number);
  EXPECT_STREQ(number, "Bbs.Example.org:2323");
  EXPECT_EQ(LineSoFar(), "Bbs.Example.org:2323");
}

TEST_F(DialerLineTest, BusyThenConnectSetsTheLineUpForTheEntryAndCountsTheCall) {
  Config& cfg = gConfig;
  cfg.Options.Music = 1;
  // The protocol table row the entry's letter picks.
  cfg.ExternalProtocols[3].Hotkey = 'z';
  BookSetDialCode('B', "9W");
  SetEntry(0, "Alpha BBS", "555-0001", kMarked);
  SetEntry(1, "Unmarked", "555-0009", kUnmarked);
  SetEntry(2, "Beta BBS", "b0002", kMarked);
  PhoneEntry& beta = gPhoneBook.entries[2];
  beta.speed = 2400;
  beta.parity = 1;
  beta.data_bits = 7;
  beta.stop_bits = 2;
  beta.emulation = 'A';
  beta.duplex = 1;
  beta.protocol = 'Z';
  beta.total_calls = 5;
  ENTRY_SET_TEXT(beta.password, "sesame");
  ENTRY_SET_TEXT(beta.script, "BETA.CMD");
  OpenLog();
  const int bells = HostBellCount();

  // The remote greets in the same breath as the modem's answer.
  ScriptedModem modem(*peer_, {{"555-0001", "BUSY\r\n"}, {"9W0002", "CONNECT 14400/ARQ\r\nWelcome to Beta\r\n"}});
  Record();
  EXPECT_EQ(Dial(0, kPageSize), 1);
  DisplaySetChangeListener(nullptr);
  const std::string heard = modem.Stop();
  // The greeting is kept for the terminal (and a connect script) to read.
  std::string received;
  for (int i = 0; i < 100 && received.find("Welcome to Beta") == std::string::npos; ++i) {
    uint8_t buffer[64];
    PortWaitData(10);
    int n = PortReadBlock(buffer, sizeof buffer);
    received.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
  }
  EXPECT_NE(received.find("Welcome to Beta"), std::string::npos) << received;

  // Slot 0 busy (the call abandoned with two carriage returns), slot 1
  // passed over, slot 2 dialled with its code expanded.
  EXPECT_EQ(heard, "\r\rATDT555-0001\r\r\r\r\rATDT9W0002\r");
  EXPECT_TRUE(Seen("\xB1 [+/-] increase/decrease time \xB1 [U]nmark \xB1 <Space>skip/cycle \xB1 <ESC>stop dial \xB1"));
  EXPECT_TRUE(Seen("\xB1 Pausing before dialing the next number \xB1 ESC to quit dialing"));
  EXPECT_TRUE(Seen("Dialing Alpha BBS"));
  EXPECT_TRUE(Seen("Attempt 1"));
  EXPECT_TRUE(Seen("Alpha BBS was busy"));
  EXPECT_TRUE(Seen("Pausing... 1 seconds"));
  EXPECT_TRUE(Seen("Dialing Beta BBS"));
  EXPECT_TRUE(Seen("Attempt 2"));
  EXPECT_TRUE(Seen("CONNECT 14400/ARQ"));
  EXPECT_TRUE(Seen("Connect. For terminal, press any key..."));
  EXPECT_NE(DisplayRow(kPanelTop + 3).find("Connected to Beta BBS. Press any key..."), std::string::npos);

  EXPECT_EQ(+cfg.Line.Speed, 14400);
  EXPECT_EQ(+cfg.Line.Parity, 1);
  EXPECT_EQ(+cfg.Line.DataBits, 7);
  EXPECT_EQ(+cfg.Line.StopBits, 2);
  EXPECT_EQ(+cfg.Line.Port, 9);
  EXPECT_EQ(PortCurrent(), 9);
  EXPECT_EQ(+cfg.Options.Emulation, 1);  // ANSI
  EXPECT_EQ(+cfg.Options.Echo, 1);
  EXPECT_EQ(+cfg.Options.DefaultProtocol, 4);
  EXPECT_EQ(+cfg.Options.LineFeeds, 1);
  EXPECT_EQ(gConsole.top, 1);
  EXPECT_EQ(gConsole.bottom, 24);

  EXPECT_EQ(+beta.total_calls, 6);
  EXPECT_EQ(ENTRY_TEXT(beta.last_call), Today());
  EXPECT_EQ(+beta.changed, 1);
  EXPECT_STREQ(beta.number, "B0002");
  EXPECT_EQ(gPhoneBook.marks[2], kUnmarked);
  EXPECT_EQ(gPhoneBook.marks[0], kMarked);  // busy keeps its mark
  EXPECT_EQ(+gPhoneBook.entries[0].total_calls, 0);
  EXPECT_EQ(gPhoneBook.selected, 2);
  EXPECT_EQ(gPhoneBook.current, 0);

  EXPECT_EQ(DialerLogonPassword(), "sesame");
  EXPECT_EQ(DialerTakeConnectScript(), "BETA.CMD");
  EXPECT_EQ(DialerTakeConnectScript(), "");
  // With a script the signal is three tone groups: one bell each.
  EXPECT_EQ(HostBellCount() - bells, 3);

  const std::string log = CloseLog();
  EXPECT_NE(log.find("| Connected to Beta BBS\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("sesame"), std::string::npos);
}

TEST_F(DialerLineTest, LearnMarkStartsTheRecorderAndALockedPortKeepsItsSpeed) {
  Config& cfg = gConfig;
  cfg.Line.LockedPort = 1;
  cfg.Options.Music = 1;
  cfg.Options.ConnectPopup = 1;
  SetEntry(4, "Gamma", "777", kMarkedLearn);
  ENTRY_SET_TEXT(gPhoneBook.entries[4].script, "NEWLOGON");
  gDialer.connectScript = "";
  DialerSetLearnStarter([](const char* name) { gLearnStarts.push_back(name); });
  const int bells = HostBellCount();

  ScriptedModem modem(*peer_, {{"777", "CONNECT 2400\r\n"}});
  EXPECT_EQ(Dial(4, kPageSize), 1);
  modem.Stop();

  EXPECT_EQ(gLearnStarts, std::vector<std::string>{"NEWLOGON"});
  EXPECT_EQ(DialerTakeConnectScript(), "");
  EXPECT_EQ(gPhoneBook.marks[4], kUnmarked);
  EXPECT_EQ(+cfg.Line.Speed, 9600);
  EXPECT_EQ(+gPhoneBook.entries[4].total_calls, 1);
  // The pop-up's bell and three tone groups.
  EXPECT_EQ(HostBellCount() - bells, 4);
}

TEST_F(DialerLineTest, WithoutALearnStarterAMarkTwoConnectionOnlyClearsTheMark) {
  SetEntry(0, "Delta", "42", kMarkedLearn);
  ENTRY_SET_TEXT(gPhoneBook.entries[0].script, "DELTA");
  ScriptedModem modem(*peer_, {{"42", "CONNECT\r\n"}});
  EXPECT_EQ(Dial(0, kPageSize), 1);
  modem.Stop();
  EXPECT_EQ(gPhoneBook.marks[0], kUnmarked);
  EXPECT_EQ(DialerTakeConnectScript(), "");
  EXPECT_EQ(+gConfig.Line.Speed, 2400);  // the entry's: no speed in the answer
}

// ESC in the answer wait, and U on the last marked entry, stop at once: the
// modem is told to abandon the call, the line goes back to the configured
// settings and the phone book screen is drawn again.
TEST_F(DialerLineTest, EscOrUnmarkingTheLastEntryStopsDialling) {
  const struct {
    uint16_t key;
    uint8_t markAfter;
  } cases[] = {{0x011B, kMarked}, {'U', kUnmarked}, {'u', kUnmarked}};
  for (const auto& c : cases) {
    SetEntry(3, "Epsilon", "123", kMarked);
    gPhoneBook.entries[3].parity = 2;
    gPhoneBook.entries[3].changed = 0;
    KeyboardPush(c.key);
    EXPECT_EQ(Dial(3, kPageSize), 0) << c.key;
    EXPECT_EQ(LineSoFar(), "\r\rATDT123\r\r\r") << c.key;
    EXPECT_EQ(gPhoneBook.marks[3], c.markAfter) << c.key;
    EXPECT_EQ(+gPhoneBook.entries[3].total_calls, 0);
    EXPECT_EQ(+gPhoneBook.entries[3].changed, 0);
    EXPECT_EQ(+gConfig.Line.Speed, 9600);
    EXPECT_EQ(+gConfig.Line.Parity, 0);
    EXPECT_EQ(+gConfig.Options.LineFeeds, 1);
    EXPECT_EQ(DialerTakeConnectScript(), "");
    EXPECT_NE(DisplayRow(2).find("Phone book:"), std::string::npos);
    EXPECT_EQ(gConsole.bottom, 24);
    uint16_t key = 0;
    EXPECT_FALSE(KeyboardPeek(&key));  // the key was taken
  }
}

// The answer timer: the keys pressed before the answer wait, the time it
// then waited (in 25 ms steps, 40 to the second) and the outcome.  The
// modem stays silent; ESC in the redial pause ends each run.
TEST_F(DialerLineTest, TimerKeysChangeTheRemainingSeconds) {
  gConfig.Options.ConnectTimeout = 0;  // the timer starts at 2
  const struct {
    std::vector<uint16_t> keys;
    int steps;
    const char* message;
  } cases[] = {
      {{}, 2 * kStepsPerSecond, "No response from Zeta"},
      // An unrelated key holds the timer for its cycle: the wait is as long.
      {{'x'}, 2 * kStepsPerSecond, "No response from Zeta"},
      {{0x3B00}, 2 * kStepsPerSecond, "No response from Zeta"},  // F1: no character
      {{'+'}, 6 * kStepsPerSecond, "No response from Zeta"},
      {{0x4E2B}, 6 * kStepsPerSecond, "No response from Zeta"},  // the keypad's plus
      {{'+', 'x'}, 6 * kStepsPerSecond, "No response from Zeta"},
      {{'-'}, 0, "No response from Zeta"},
      {{0x4A2D}, 0, "No response from Zeta"},  // the keypad's minus
      {{'+', '-'}, 0, "No response from Zeta"},
      {{' '}, 0, "Skipped over Zeta"},
  };
  for (const auto& c : cases) {
    SetEntry(7, "Zeta", "9", kMarked);
    gSleeps = SleepLog{};
    gSleeps.escAtPauseStep = 1;
    for (uint16_t k : c.keys) KeyboardPush(k);
    EXPECT_EQ(Dial(7, kPageSize), 0);
    EXPECT_TRUE(gSleeps.pausing);
    EXPECT_EQ(gSleeps.answerSteps, c.steps) << c.keys.size() << " keys, first " << (c.keys.empty() ? 0 : c.keys[0]);
    // Row 4 of the panel: the message at the panel's column 15.
    EXPECT_EQ(gSleeps.messageAtPause.substr(15, 39), c.message + std::string(39 - std::strlen(c.message), ' '));
    EXPECT_EQ(gPhoneBook.marks[7], kMarked);
    // The call abandoned before the pause; ESC in the pause sends nothing.
    EXPECT_EQ(LineSoFar(), "\r\rATDT9\r\r\r");
  }
}

// One marked entry that stays busy is dialled again after every redial
// pause until ESC.
TEST_F(DialerLineTest, ABusyEntryIsRedialledUntilEsc) {
  SetEntry(5, "Eta", "55", kMarked);
  ScriptedModem modem(*peer_, {{"55", "BUSY\r\n"}});
  // ESC in the third redial pause (RedialWait 1: two seconds each).
  gSleeps.escAtPauseStep = 2 * 2 * kStepsPerSecond + 1;
  Record();
  EXPECT_EQ(Dial(5, kPageSize), 0);
  DisplaySetChangeListener(nullptr);
  const std::string heard = modem.Stop();
  EXPECT_EQ(heard, "\r\rATDT55\r\r\r\r\rATDT55\r\r\r\r\rATDT55\r\r\r");
  EXPECT_TRUE(Seen("Attempt 3"));
  EXPECT_FALSE(Seen("Attempt 4"));
  EXPECT_EQ(gPhoneBook.marks[5], kMarked);
}

}  // namespace
