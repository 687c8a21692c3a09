// The whole receive and key paths with the real terminal threads, over a
// socket line to a test peer, on the headless host.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "capture/capture_state.h"
#include "capture/line_builder.h"
#include "core/commands.h"
#include "core/emulation_host.h"
#include "config/config.h"
#include "dialer/phone_book.h"
#include "core/mouse.h"
#include "platform/mouse.h"
#include "core/receive_filter.h"
#include "keys/macro_file.h"
#include "keys/macro_run.h"
#include "core/session.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

// Rows of the display holding a text.
int RowsShowing(const std::string& text) {
  int count = 0;
  for (int r = 0; r < 25; ++r) count += DisplayRowText(r).find(text) != std::string::npos;
  return count;
}

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ConfigSetCreationDefaults(0, 25);
    gConfig.Line.Port = 9;
    std::strcpy(gConfig.Line.PipeName, (PipePrefix() + peer_->path()).c_str());
    gConfig.Options.Emulation = 0;
    ASSERT_TRUE(HostStart(HostKind::Headless));
    DisplaySetRows(25);
    KeyboardFlush();
    XlateSetIdentity();
    VsRelease();
    VsInit(24);
    EmuSelect(0);
    LbReset();
    PortSetEchoHandler(TerminalEchoTyped);
    EmuSetHost(EmulationPortHost());
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
    SessionStartThreads();
  }
  void TearDown() override {
    SessionStopThreads();
    PortReaderStop();
    EmuRepliesStop();
    EmuSetHost(nullptr);
    PortClose();
    HostStop();
  }
  // What the socket line's name has before the path.
  virtual std::string PipePrefix() const { return ""; }
  static bool ScreenShows(int row, const std::string& text) {
    return DisplayRowText(row).compare(0, text.size(), text) == 0;
  }
  void Type(uint16_t code) { KeyboardPush(code); }
  // Settings change as a command changes them: with the terminal threads
  // parked (the status thread reads them too).
  template <typename F>
  static void WhilePaused(F change) {
    TerminalPause();
    change();
    TerminalResume();
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};

TEST_F(TerminalSession, ReceivedTextReachesTheDisplay) {
  peer_->Send("hello\r\nworld");
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(0, "hello") && ScreenShows(1, "world"); }));
  // A long burst scrolls and the last line is shown.
  std::string burst;
  for (int i = 0; i < 100; ++i) burst += "line " + std::to_string(i) + "\r\n";
  peer_->Send(burst);
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(22, "line 99"); }));
}

TEST_F(TerminalSession, TypedKeysReachTheLine) {
  Type(0x1E61);  // a
  Type(0x1C0D);  // Enter
  EXPECT_EQ(peer_->Receive(2), "a\r");
  EXPECT_TRUE(ScreenShows(0, "  "));  // no echo
}

TEST_F(TerminalSession, EchoAndLineFeedsShowTypedText) {
  WhilePaused([] {
    gConfig.Options.Echo = 1;
    gConfig.Options.LineFeeds = 1;
  });
  Type(0x2368);  // h
  Type(0x1769);  // i
  Type(0x1C0D);
  Type(0x2368);
  EXPECT_EQ(peer_->Receive(4), "hi\rh");
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(0, "hi") && ScreenShows(1, "h"); }));
  // A received CR is shown as CR LF.
  peer_->Send("\rX");
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(2, "X"); }));
}

TEST_F(TerminalSession, BackspaceCtrl2AndDoorway) {
  Type(0x0E08);
  EXPECT_EQ(peer_->Receive(1), "\x08");
  WhilePaused([] { gConfig.Options.BsIsDel = 1; });
  Type(0x0E08);
  EXPECT_EQ(peer_->Receive(1), "\x7f");
  Type(0x0300);
  EXPECT_EQ(peer_->Receive(1), std::string(1, '\0'));
  Type(0x3B00);  // F1 without doorway sends nothing
  Type(0x2C7A);  // z, so the keys before it are known to be done
  EXPECT_EQ(peer_->Receive(1), "z");
  WhilePaused([] { gConfig.Options.Doorway = 1; });
  Type(0x3B00);
  Type(0x0E08);  // backspace-is-DEL goes first, also in doorway mode
  Type(0x1E61);
  EXPECT_EQ(peer_->Receive(4), std::string("\0\x3b\x7f" "a", 4));
}

TEST_F(TerminalSession, OutputTableAppliesToTypedKeys) {
  OutXlate['a'] = 'b';
  OutXlate['c'] = 0;
  Type(0x1E61);
  Type(0x2E63);
  Type(0x2064);
  EXPECT_EQ(peer_->Receive(2), "bd");
  XlateSetIdentity();
}

TEST_F(TerminalSession, PauseHoldsKeysAndReceivedData) {
  TerminalPause();
  peer_->Send("held");
  Type(0x1E61);
  EXPECT_EQ(peer_->Receive(1, 300), "");
  EXPECT_FALSE(ScreenShows(0, "held"));
  TerminalResume();
  EXPECT_EQ(peer_->Receive(1), "a");
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(0, "held"); }));
}

TEST_F(TerminalSession, BoundKeyRunsItsMacroWithCommands) {
  MacroSetCommandRunner(RunCommand);
  gMacros.count = 2;
  std::memset(gMacros.records, 0, sizeof(MacroRecord) * 2);
  std::strcpy(gMacros.records[0].KeyName, "Alt+Q");
  std::strcpy(gMacros.records[0].Text, "ATDT555^M{CLRSCR}");
  gMacros.records[0].KeyCode = 0x1000;
  std::strcpy(gMacros.records[1].KeyName, "Alt+W");
  std::strcpy(gMacros.records[1].Text, "{DOORWAY}");
  gMacros.records[1].KeyCode = 0x1100;
  peer_->Send("old text");
  ASSERT_TRUE(WaitUntil([] { return ScreenShows(0, "old text"); }));
  Type(0x1000);
  EXPECT_EQ(peer_->Receive(8), "ATDT555\r");
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(0, "        "); }));
  // The key bound to {DOORWAY} turns doorway mode on and off again; it is
  // not sent as a doorway code itself.
  KeyboardPush(0x1100);
  KeyboardPush(0x3920);  // ends the pop-up's pause
  // The status line tells (the record itself belongs to the terminal threads).
  EXPECT_TRUE(WaitUntil([] { return RowsShowing("Doorway Mode") == 1; }));
  KeyboardPush(0x1100);
  KeyboardPush(0x3920);
  EXPECT_TRUE(WaitUntil([] { return RowsShowing("Doorway Mode") == 0; }));
  EXPECT_EQ(peer_->Receive(1, 300), "");
  // While a script watches for text, bound keys send their character only.
  gWatch.count = 0;
  gWatch.active = 1;
  Type(0x1000);
  EXPECT_EQ(peer_->Receive(1, 300), "");  // Alt+Q has no character to send
  SessionStopThreads();
  gWatch.active = 0;
  gMacros.count = 0;
}

TEST_F(TerminalSession, ClickSendsTheLetterUnderThePointer) {
  MouseSetAvailable(true);
  MouseSetMode(1);
  MouseStart();
  peer_->Send("Choose: [A]rea [B]ye");
  ASSERT_TRUE(WaitUntil([] { return ScreenShows(0, "Choose: [A]rea [B]ye"); }));
  // A click on the B (column 16, 0-based), then a double click on the A.
  MousePush({1, 16, 0, 0});
  MousePush({0, 16, 0, 0});
  EXPECT_EQ(peer_->Receive(1), "B");
  MousePush({1, 9, 0, 0});
  MousePush({0, 9, 0, 0});
  MousePush({1, 9, 0, 0});
  MousePush({0, 9, 0, 0});
  EXPECT_EQ(peer_->Receive(2), "A\r");
  // Mode 0 (something else owns the screen): clicks do nothing.
  MouseSetMode(0);
  MousePush({1, 16, 0, 0});
  MousePush({0, 16, 0, 0});
  EXPECT_EQ(peer_->Receive(1, 500), "");
  MouseStop();
  MouseSetAvailable(false);
}

// Start-up work: a script named with /S says scripts are not available; the
// dialer at start-up opens the phone book screen (a book is created), and
// ESC leaves it for the terminal.
TEST_F(TerminalSession, StartupScriptSaysNotAvailableAndDialerOpensThePhoneBook) {
  CONFIG_SET_TEXT(gConfig.Options.PhoneFile, dir_.File("KRFON"));
  const std::pair<const char*, int16_t> cases[] = {{"login", 0}, {"", 1}};
  for (const auto& [script, dialer] : cases) {
    SessionStopThreads();
    gTerminal.startupScript = script;
    gConfig.Options.DialerOnStartup = dialer;
    SessionStartThreads();
    std::string text = *script ? "RUN SCRIPT is not available in this version" : "xFer entry info";
    EXPECT_TRUE(WaitUntil([&] {
      for (int r = 0; r < 25; ++r)
        if (DisplayRowText(r).find(text) != std::string::npos) return true;
      return false;
    })) << text;
    KeyboardPush(*script ? 0x3920 : 0x011B);  // ends the pop-up, leaves the phone book
    // Then the terminal takes keys as usual.
    Type(0x1E61);
    EXPECT_EQ(peer_->Receive(1), "a") << text;
  }
  gTerminal.startupScript.clear();
  gConfig.Options.DialerOnStartup = 0;
  BookRelease();
  EXPECT_EQ(std::filesystem::file_size(dir_.File("KRFON")), 43920u);
}

// When the far side closes the line, one line in the terminal area says so
// after what was received, and names the key of HANG-UP, which connects the
// line again; it is not repeated while the line stays down.
TEST_F(TerminalSession, LostCarrierIsToldOnceInTheTerminalArea) {
  ScopedChdir cd(dir_.path());
  MacroSetCommandRunner(RunCommand);
  gMacros.count = 1;
  std::memset(gMacros.records, 0, sizeof(MacroRecord));
  std::strcpy(gMacros.records[0].KeyName, "Alt+H");
  std::strcpy(gMacros.records[0].Text, "{HANG-UP}");
  gMacros.records[0].KeyCode = 0x2300;
  MacroWriteHelpFile();
  const std::string told = "*** CARRIER LOST ***  Press Alt+H (HANG-UP) to connect again";

  peer_->Send("logout\r\n");
  ASSERT_TRUE(WaitUntil([] { return ScreenShows(0, "logout"); }));
  peer_->CloseClient();
  EXPECT_TRUE(WaitUntil([&] { return ScreenShows(2, told); }));
  SleepMs(1500);  // several passes of the status thread with the line down
  EXPECT_EQ(RowsShowing("CARRIER LOST"), 1);

  // HANG-UP connects again; the next loss is told again.
  KeyboardPush(0x2300);
  KeyboardPush(0x3920);  // ends the pop-up
  ASSERT_TRUE(peer_->Accept());
  ASSERT_TRUE(WaitUntil([] { return (PortModemStatus() & kSignalCarrier) != 0; }));
  // HANG-UP flushes what the line holds after connecting; the far side
  // speaks once its pop-up is gone.
  ASSERT_TRUE(WaitUntil([] { return RowsShowing("Attempting to connect pipe") == 0; }));
  peer_->Send("welcome back");
  ASSERT_TRUE(WaitUntil([] { return ScreenShows(3, "welcome back"); }));
  SleepMs(1200);  // the status thread sees the carrier
  peer_->CloseClient();
  // The whole line, not only its start: the screen may show it half written.
  EXPECT_TRUE(WaitUntil([&] { return ScreenShows(4, told); }));
  EXPECT_EQ(RowsShowing("CARRIER LOST"), 2);
  gMacros.count = 0;
}

// A capture whose writes fail stops by itself; the terminal area tells so
// once, between the line that could not be written and what follows it.
TEST_F(TerminalSession, FailedCaptureIsToldOnceInTheTerminalArea) {
  WhilePaused([] {
    KeyboardPush(0x3920);  // ends the "Capture started" pop-up
    CaptureStart("/dev/full");
    EXPECT_TRUE(gCaptureState.captureOn);
  });
  peer_->Send("one\r\ntwo\r\nthree\r\n");
  ASSERT_TRUE(WaitUntil([] { return RowsShowing("three") == 1; }));
  const std::string told = "[Capture stopped: " + std::string(std::strerror(ENOSPC)) + "]";
  EXPECT_EQ(RowsShowing(told), 1);
  auto rowOf = [](const std::string& text) {
    for (int r = 0; r < 25; ++r)
      if (ScreenShows(r, text)) return r;
    return -1;
  };
  EXPECT_LT(rowOf("one"), rowOf(told));
  EXPECT_LT(rowOf(told), rowOf("two"));
  WhilePaused([] { EXPECT_FALSE(gCaptureState.captureOn); });
}

TEST_F(TerminalSession, CarrierFollowsThePeer) {
  EXPECT_EQ(PortModemStatus(), 0xB1);
  peer_->CloseClient();
  EXPECT_TRUE(WaitUntil([] { return PortModemStatus() == 0x31; }));
}

// The far side sends until told to stop, a line every millisecond: VT-102
// text with colours and line erasing, numbered lines.
class Flood {
 public:
  explicit Flood(SocketPeer* peer) : peer_(peer) {
    thread_ = std::thread([this] {
      for (int i = 0; !stop_; ++i) {
        peer_->Send("\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\x1b[0m \x1b[K\r\n");
        SleepMs(1);
      }
    });
  }
  ~Flood() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  SocketPeer* peer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Local echo while the far side sends: typed bytes go to the line at once
// and in order, and are shown by the same thread that shows received text.
// Echoed bytes skip the receive watchers: a watched string typed by the user
// is not found.
TEST_F(TerminalSession, EchoWhileTheRemoteSends) {
  SessionStopThreads();
  gConfig.Options.Emulation = 3;
  EmuSelect(3);
  gConfig.Options.Echo = 1;
  SessionStartThreads();
  std::string typed;
  {
    Flood flood(peer_.get());
    // Digits: wherever an echoed byte lands among the far side's escape
    // sequences, it cannot make one that asks for a reply.
    for (int i = 0; i < 60; ++i) {
      char c = static_cast<char>('0' + i % 10);
      typed += c;
      Type(static_cast<uint16_t>(0x0200 | static_cast<uint8_t>(c)));
      SleepMs(2);
    }
    // The flood's own bytes do not come back; only what was typed does.
    EXPECT_EQ(peer_->Receive(typed.size(), 5000), typed);
    flood.Stop();
  }
  peer_->Send("\r\nend of flood");
  ASSERT_TRUE(WaitUntil([] { return RowsShowing("end of flood") == 1; }));
  peer_->Send("\x1b[2J\x1b[H");
  ASSERT_TRUE(WaitUntil([] { return ScreenShows(0, "                    "); }));
  std::strcpy(gWatch.strings[0], "secret");
  gWatch.count = 1;
  gWatch.position[0] = 0;
  gWatch.found = 0;
  gWatch.active = 1;
  for (char c : std::string("secret")) Type(static_cast<uint16_t>(0x1F00 | static_cast<uint8_t>(c)));
  EXPECT_EQ(peer_->Receive(6), "secret");
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(0, "secret"); }));
  EXPECT_EQ(gWatch.found.load(), 0);
  // The same text from the far side is found.
  peer_->Send("\r\nsecret");
  EXPECT_TRUE(WaitUntil([] { return gWatch.found == 1; }));
  gWatch.active = 0;
  SessionStopThreads();
  gWatch.count = 0;
  gConfig.Options.Echo = 0;
}

// Once TerminalPause returns the display thread has stopped: the screen and
// its cursor stay as they are while the far side keeps sending, and the
// pausing thread may write to the terminal area itself.
TEST_F(TerminalSession, PauseReturnsWithTheDisplayThreadParked) {
  SessionStopThreads();
  gConfig.Options.Emulation = 3;
  EmuSelect(3);
  SessionStartThreads();
  Flood flood(peer_.get());
  ASSERT_TRUE(WaitUntil([] { return DisplayRowText(0).find("line") != std::string::npos; }));
  for (int round = 0; round < 20; ++round) {
    TerminalPause();
    int row = VsWhereY();
    std::string shown = DisplayRowText(row - 1);
    VsGotoXY(1, row);
    VsPutString("*");
    SleepMs(20);
    EXPECT_EQ(VsWhereY(), row) << "round " << round;
    EXPECT_EQ(VsWhereX(), 2) << "round " << round;
    VsFlush();
    EXPECT_EQ(DisplayRowText(row - 1), "*" + shown.substr(1)) << "round " << round;
    TerminalResume();
    SleepMs(5);
  }
  flood.Stop();
  // Nothing of the flood is left for the next user of the receive queue.
  peer_->Send("\r\nend of flood");
  EXPECT_TRUE(WaitUntil([] { return RowsShowing("end of flood") == 1; }));
}

// A socket line named "utf8:PATH": received UTF-8 shows as code page 437
// cells, a character split between reads included, and typed characters go
// out as UTF-8; the status line says so.
class Utf8TerminalSession : public TerminalSession {
 protected:
  std::string PipePrefix() const override { return "utf8:"; }
};

TEST_F(Utf8TerminalSession, ReceivedUtf8IsShownAndTypedTextSentAsUtf8) {
  EXPECT_TRUE(PortLineUtf8());
  peer_->Send("Gr\xC3");
  peer_->Send("\xBC\xC3\x9F" "e \xE2\x94\x80 \xE2\x96\x92 \xE6\xBC\xA2| \xC3(|\r\n");
  EXPECT_TRUE(WaitUntil([] { return ScreenShows(0, "Gr\x81\xE1" "e \xC4 \xB1 \xFE | \xFE(|"); }))
      << DisplayRowText(0);
  Type(0x0081);  // u with diaeresis, as the keyboard gives it
  Type(0x1E61);  // a
  EXPECT_EQ(peer_->Receive(3), "\xC3\xBC" "a");
}

}  // namespace
