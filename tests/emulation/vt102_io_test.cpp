// What the VT-102 emulation sends to the remote system (reports, answerback,
// key sequences; recorded at the host, and read over a socket line through
// the program's own host) and its settings file VT102.EMU.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "capture/line_builder.h"
#include "config/config.h"
#include "core/emulation_host.h"
#include "emulation/emulation.h"
#include "emulation/vt102.h"
#include "platform/event.h"
#include "port/port_driver.h"
#include "support/recording_emu_host.h"
#include "support/screen_fixture.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

void Feed(const std::string& s) {
  for (char c : s) EmuReceive(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
}

// The emulation on a fresh screen in its own directory, with a host that
// records what it asks to send.
class Vt102Recorded : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    EmuSetHost(&host);
    EmuSelect(3);
  }
  void TearDown() override {
    EmuSelect(0);
    EmuSetHost(nullptr);
    cd_.reset();
    ScreenTest::TearDown();
  }

  RecordingEmuHost host;
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

struct ReplyCase {
  const char* name;
  void (*prepare)();
  std::string input;
  std::string reply;  // in the caret notation the port's send-string reads
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class Vt102Replies : public Vt102Recorded, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Vt102Replies, Sent) {
  const ReplyCase& c = GetParam();
  if (c.prepare) c.prepare();
  Feed(c.input);
  EXPECT_EQ(host.ReplyText(), c.reply);
  for (const RecordingEmuHost::Sent& r : host.replies) EXPECT_EQ(r.pacingMs, 10) << r.bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Vt102Replies,
    ::testing::Values(
        ReplyCase{"DeviceAttributes", nullptr, "\x1B[c", "\x1B[?1;2c"},
        ReplyCase{"DeviceAttributesWithZero", nullptr, "\x1B[0c", "\x1B[?1;2c"},
        ReplyCase{"StatusReport", nullptr, "\x1B[5n", "\x1B[0n"},
        ReplyCase{"CursorReport", nullptr, "\x1B[3;7H\x1B[6n", "\x1B[3;7R"},
        ReplyCase{"CursorReportInOriginMode", nullptr, "\x1B[5;20r\x1B[?6h\x1B[2;4H\x1B[6n", "\x1B[2;4R"},
        ReplyCase{"Vt52Identify", nullptr, "\x1B[?2l\x1BZ", "\x1B/Z"},
        ReplyCase{"Answerback", nullptr, "\x05", "Kestrune 2.1"},
        ReplyCase{"AnswerbackInsideASequence", nullptr, "\x1B[\x05" "2J", "Kestrune 2.1"},
        ReplyCase{"AnswerbackCaretNotation", [] { std::strcpy(gVt102Settings.answerback, "id^M"); }, "\x05",
                  "id^M"},
        ReplyCase{"AnswerbackOff", [] { gVt102Settings.answerbackOn = 0; }, "\x05", ""},
        ReplyCase{"OtherSequencesSendNothing", nullptr, "\x1B[0g\x1B[?1h\x1B[7n\x1BZ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The emulation with the program's own host, connected to a socket line
// whose far end the test reads.
class Vt102Line : public Vt102Recorded {
 protected:
  void SetUp() override {
    Vt102Recorded::SetUp();
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    gConfig.Line.Port = 9;
    std::strcpy(gConfig.Line.PipeName, peer_->path().c_str());
    PortSetSleepFunction([](int) {});
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    EmuSetHost(EmulationPortHost());
  }
  void TearDown() override {
    EmuRepliesWait();
    EmuRepliesStop();  // no sender thread left behind for the next test
    PortClose();
    PortSetSleepFunction(nullptr);
    peer_.reset();
    Vt102Recorded::TearDown();
  }
  // Everything sent so far: a marker byte is written after it, and the peer
  // reads up to the marker.
  std::string Sent() {
    EmuRepliesWait();  // replies go out on the sender's thread
    const uint8_t marker = 0xFF;
    PortWriteBlock(&marker, 1);
    return peer_->ReceiveUntil(static_cast<char>(marker));
  }

  std::unique_ptr<SocketPeer> peer_;
};

// The replies leave in the order of the requests, the answerback's caret
// notation read by the port.
TEST_F(Vt102Line, SeveralRepliesGoOutInOrder) {
  std::strcpy(gVt102Settings.answerback, "id^M");
  Feed("\x1B[2;3H\x1B[6n\x05\x1B[c\x1B[5n");
  EXPECT_EQ(Sent(), "\x1B[2;3Rid\r\x1B[?1;2c\x1B[0n");
}

// Every pause of the port waits (up to holdMs) until the test releases it,
// so what is still to be sent can be seen.
class Vt102HeldLine : public Vt102Line {
 protected:
  void SetUp() override {
    Vt102Line::SetUp();
    release.Reset();
    pauses = 0;
    holdMs = 2000;
    PortSetSleepFunction([](int) {
      ++pauses;
      release.Wait(holdMs);
    });
  }
  void TearDown() override {
    release.Post();
    Vt102Line::TearDown();
  }
  static inline Event release{false};
  static inline std::atomic<int> pauses{0};
  static inline std::atomic<int> holdMs{2000};
};

// The pause after each reply byte holds up only the reply: the text after
// the request is on the screen while the answerback is still going out.
TEST_F(Vt102HeldLine, ScreenGoesOnWhileTheAnswerbackIsPaced) {
  Feed("\x05" "after");
  EXPECT_EQ(Row(1), "after");
  EXPECT_LT(pauses.load(), 12);  // the 12 answerback bytes are not all out yet
  release.Post();
  EXPECT_EQ(Sent(), "Kestrune 2.1");
  EXPECT_EQ(pauses.load(), 12);
}

// A flood of requests queues as many whole replies as the backlog holds and
// drops the rest, instead of answering for minutes.
TEST_F(Vt102HeldLine, FloodOfEnquiriesIsBounded) {
  holdMs = 50;  // the first reply is far from done when the flood has been read
  Feed(std::string(40, '\x05') + "after");
  EXPECT_EQ(Row(1), "after");
  release.Post();
  std::string sent = Sent();
  const std::string answerback = "Kestrune 2.1";
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.size() % answerback.size(), 0u);
  EXPECT_LE(sent.size(), kReplyBacklogBytes + answerback.size());
  for (size_t at = 0; at < sent.size(); at += answerback.size())
    EXPECT_EQ(sent.substr(at, answerback.size()), answerback) << "at " << at;
  // Once the backlog has gone out, the next request is answered again.
  Feed("\x05");
  EXPECT_EQ(Sent(), answerback);
}

struct KeyCase {
  const char* name;
  void (*prepare)();
  uint16_t key;
  std::string sent;  // empty: the key is not taken and comes back unchanged
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Vt102Keys : public Vt102Recorded, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Vt102Keys, Encoded) {
  const KeyCase& c = GetParam();
  if (c.prepare) c.prepare();
  uint16_t result = EmuKey(c.key);
  EXPECT_EQ(host.KeyText(), c.sent);
  for (const RecordingEmuHost::Sent& k : host.keys) EXPECT_EQ(k.pacingMs, gVt102Settings.commandPacing);
  EXPECT_EQ(result, c.sent.empty() ? c.key : 0);
}

void CursorKeysNormal() { gVt102Settings.cursorKeysApplication = 0; }
void KeypadApplication() { gVt102Settings.keypadApplication = 1; }
void Vt52() { Feed("\x1B[?2l"); }

INSTANTIATE_TEST_SUITE_P(
    Cursor, Vt102Keys,
    ::testing::Values(KeyCase{"UpApplication", nullptr, 0x4800, "\x1BOA"},
                      KeyCase{"LeftApplication", nullptr, 0x4B00, "\x1BOD"},
                      KeyCase{"HomeApplicationNotTaken", nullptr, 0x4700, ""},
                      KeyCase{"DownNormal", CursorKeysNormal, 0x5000, "\x1B[B"},
                      KeyCase{"RightNormal", CursorKeysNormal, 0x4D00, "\x1B[C"},
                      KeyCase{"HomeNormal", CursorKeysNormal, 0x4700, "\x1B[H"},
                      KeyCase{"EndNormal", CursorKeysNormal, 0x4F00, "\x1B[K"},
                      KeyCase{"CtrlHomeNormal", CursorKeysNormal, 0x7700, "\x1B[L"},
                      KeyCase{"CtrlPgUpNormal", CursorKeysNormal, 0x8400, "\x1B[M"},
                      KeyCase{"CtrlPgDnNormal", CursorKeysNormal, 0x7600, "\x1B[H\x1B[2J"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    KeypadAndFunction, Vt102Keys,
    ::testing::Values(
        KeyCase{"KeypadNumericNotTaken", nullptr, 0x4838, ""},
        KeyCase{"Keypad8Application", KeypadApplication, 0x4838, "\x1BOx"},
        KeyCase{"KeypadPlusApplication", KeypadApplication, 0x4E2B, "\x1BOM"},
        KeyCase{"KeypadDotApplication", KeypadApplication, 0x532E, "\x1BOn"},
        KeyCase{"F1IsPf1", nullptr, 0x3B00, "\x1BOP"},
        KeyCase{"F1PacedByCommandPacing", [] { gVt102Settings.commandPacing = 250; }, 0x3B00, "\x1BOP"},
        KeyCase{"F4IsPf4", nullptr, 0x3E00, "\x1BOS"},
        KeyCase{"F5NotTaken", nullptr, 0x3F00, ""},
        KeyCase{"ShiftF2IsPf2", [] { gVt102Settings.pfKeys = 2; }, 0x5500, "\x1BOQ"},
        KeyCase{"F1NotPfWithShiftSet", [] { gVt102Settings.pfKeys = 2; }, 0x3B00, ""},
        KeyCase{"CtrlF3IsPf3", [] { gVt102Settings.pfKeys = 3; }, 0x6000, "\x1BOR"},
        KeyCase{"AltF4IsPf4", [] { gVt102Settings.pfKeys = 4; }, 0x6B00, "\x1BOS"},
        KeyCase{"PfOff", [] { gVt102Settings.pfKeys = 0; }, 0x3B00, ""},
        KeyCase{"DeleteSendsDel", nullptr, 0x5300, "\x7F"},
        KeyCase{"BackspaceNotTaken", nullptr, 0x0E08, ""},
        KeyCase{"BackspaceIsDel", [] { gVt102Settings.bsIsDel = 1; }, 0x0E08, "\x7F"},
        KeyCase{"EnterNotTaken", nullptr, 0x1C0D, ""},
        KeyCase{"EnterInNewlineMode", [] { Feed("\x1B[20h"); }, 0x1C0D, "\r\n"},
        KeyCase{"LetterNotTaken", nullptr, 0x1E61, ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Vt52Mode, Vt102Keys,
    ::testing::Values(KeyCase{"Up", Vt52, 0x4800, "\x1B" "A"},
                      KeyCase{"Left", Vt52, 0x4B00, "\x1B" "D"},
                      KeyCase{"F2", Vt52, 0x3C00, "\x1BQ"},
                      KeyCase{"HomeNotTaken", [] {
                        CursorKeysNormal();
                        Vt52();
                      }, 0x4700, ""},
                      KeyCase{"KeypadNumeric", [] {
                        KeypadApplication();
                        Vt52();
                      }, 0x4838, ""},
                      KeyCase{"KeypadApplication", [] { Feed("\x1B[?2l\x1B="); }, 0x4838, "\x1B?x"},
                      KeyCase{"KeypadBackToNumeric", [] { Feed("\x1B[?2l\x1B=\x1B>"); }, 0x4838, ""},
                      KeyCase{"DeleteStillDel", Vt52, 0x5300, "\x7F"},
                      KeyCase{"UpAfterLeavingVt52", [] { Feed("\x1B[?2l\x1B<"); }, 0x4800, "\x1BOA"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- VT102.EMU --------------------------------------------------------------

class Vt102File : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    gEmulationOps = {};
  }
  void TearDown() override {
    gEmulationOps = {};
    cd_.reset();
    ScreenTest::TearDown();
  }
  // The file's text with the default settings.
  static std::string DefaultText() {
    std::string text = "0 0 0 0 1 1 1 0 7 0 15 0 0 7 10 0";
    for (int column = 1; column <= 80; ++column)
      text += (column % 8 == 1 && column > 1 && column <= 73) || column == 80 ? "  1" : "  0";
    return text + "\nKestrune 2.1";
  }
  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

TEST_F(Vt102File, StartValuesWrittenInTheFileFormat) {
  EmuSelect(3);
  EXPECT_EQ(EmuDone(), 0);
  EXPECT_EQ(ReadFileBytes("VT102.EMU"), DefaultText());
}

TEST_F(Vt102File, SettingsSurviveARestart) {
  EmuSelect(3);
  Vt102Settings& s = gVt102Settings;
  s.bsIsDel = 1;
  s.scrollEndOfLine = 1;
  s.pfKeys = 3;
  s.commandPacing = 250;
  s.underlineBg = 4;
  s.tabStops[2] = 1;
  s.tabStops[8] = 0;
  std::strcpy(s.answerback, "krterm user 42^M");
  const std::string written = Vt102SettingsText(s);
  EmuSelect(0);  // ends VT-102, writing the file
  gVt102Settings = Vt102Settings{};
  VsSetAutoWrap(0);
  LbSetWrap(0);
  EmuSelect(3);
  EXPECT_EQ(Vt102SettingsText(gVt102Settings), written);
  EXPECT_STREQ(gVt102Settings.answerback, "krterm user 42^M");
  EXPECT_EQ(gVt102Settings.pfKeys, 3);
  EXPECT_EQ(gVirtualScreen.autoWrap, 1);
  EXPECT_EQ(gLineBuilder.wrap, 1);
}

TEST_F(Vt102File, LowerCaseFileIsReadAndRewritten) {
  std::string text = DefaultText();
  text.replace(2, 1, "1");  // scrollEndOfLine
  text.replace(text.find("Kestrune 2.1"), std::string::npos, "hello\r\n");
  WriteFileBytes("vt102.emu", text);
  VsSetAutoWrap(0);
  EmuSelect(3);
  EXPECT_EQ(gVt102Settings.scrollEndOfLine, 1);
  EXPECT_EQ(gVirtualScreen.autoWrap, 1);
  EXPECT_STREQ(gVt102Settings.answerback, "hello");
  EXPECT_EQ(EmuDone(), 0);
  struct stat info;
  EXPECT_NE(stat("VT102.EMU", &info), 0);  // no second file in upper case
  EXPECT_EQ(ReadFileBytes("vt102.emu").substr(0, 8), "0 1 0 0 ");
}

// The far side turns wrap on and off for the session (ESC 7 and ESC 8
// included); the file keeps what the user set.
TEST_F(Vt102File, RemoteWrapChangesStayOutOfTheFile) {
  struct Case {
    const char* name;
    const char* saved;  // scrollEndOfLine in the file
    std::string input;
    int screenWrap;
  };
  const Case cases[] = {
      {"OffForTheSession", "1", "\x1B[?7l", 0},
      {"OnForTheSession", "0", "\x1B[?7h", 1},
      {"RestoredBySavedCursor", "1", "\x1B" "7\x1B[?7l\x1B" "8", 1},
      {"SavedCursorHoldsSessionWrap", "1", "\x1B[?7l\x1B" "7\x1B[?7h\x1B" "8", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = DefaultText();
    text.replace(2, 1, c.saved);
    WriteFileBytes("VT102.EMU", text);
    EmuSelect(3);
    for (char b : c.input) EmuReceive(static_cast<uint8_t>(b), static_cast<uint8_t>(b));
    EXPECT_EQ(gVirtualScreen.autoWrap, c.screenWrap);
    EXPECT_EQ(gLineBuilder.wrap, c.screenWrap);
    EXPECT_EQ(gVt102Settings.scrollEndOfLine, c.saved[0] - '0');
    EXPECT_EQ(EmuDone(), 0);
    EXPECT_EQ(ReadFileBytes("VT102.EMU"), text);
    gEmulationOps = {};
  }
}

TEST_F(Vt102File, BadFilesGiveStartValues) {
  for (const std::string& text : {std::string("1 1 1"), std::string("x y z\nabc"), std::string()}) {
    WriteFileBytes("VT102.EMU", text);
    gVt102Settings.pfKeys = 4;
    EmuSelect(3);
    EXPECT_EQ(Vt102SettingsText(gVt102Settings), DefaultText()) << text;
    gEmulationOps = {};
  }
}

TEST_F(Vt102File, LongAnswerbackIsCut) {
  WriteFileBytes("VT102.EMU", DefaultText().substr(0, DefaultText().find('\n') + 1) + std::string(100, 'a'));
  EmuSelect(3);
  EXPECT_EQ(std::string(gVt102Settings.answerback), std::string(79, 'a'));
}

// The file is replaced in one step: a second name for the old file (or a
// reader holding it open) still sees the old text, never a half-written one.
TEST_F(Vt102File, SaveReplacesTheFileWhole) {
  WriteFileBytes("VT102.EMU", DefaultText());
  ASSERT_EQ(link("VT102.EMU", "old.emu"), 0);
  EmuSelect(3);
  gVt102Settings.pfKeys = 4;
  EXPECT_EQ(EmuDone(), 0);
  EXPECT_EQ(ReadFileBytes("old.emu"), DefaultText());
  EXPECT_EQ(ReadFileBytes("VT102.EMU").substr(0, 10), "0 0 0 0 4 ");
}

TEST_F(Vt102File, UnwritableFileIsReported) {
  ASSERT_EQ(mkdir("VT102.EMU", 0700), 0);
  EmuSelect(3);
  EXPECT_EQ(EmuDone(), 1);
}

}  // namespace
