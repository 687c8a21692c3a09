// Named commands: the toggles with their arguments, line modes, the status
// line, clearing, hanging up a socket line, and the unknown name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/script_hooks.h"
#include "core/commands.h"
#include "config/config.h"
#include "core/terminal.h"
#include "dialer/dialer.h"
#include "dialer/phone_book.h"
#include "dialer/phone_book_screen.h"
#include "emulation/emulation.h"
#include "keys/translate_tables.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    ConfigSetCreationDefaults(0, 25);
    ConSetLines25();
    ConSetScreenRows(25);
    VsRelease();
    VsInit(24);
    EmuSelect(0);
    KeyboardFlush();
    XlateSetIdentity();
  }
  void TearDown() override {
    KeyboardFlush();
    cd_.reset();
  }
  // Runs a command; a key waiting ends its pop-up's pause at once.
  static void Run(const char* text) {
    KeyboardPush(0x3920);
    RunCommand(text);
    KeyboardFlush();
  }

  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
};

struct ToggleCase {
  const char* name;
  int16_t before;
  const char* command;
  int16_t after;
};
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class ToggleCommands : public CommandsTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleCommands, EndsInTheAskedState) {
  const ToggleCase& c = GetParam();
  std::string cmd = c.command;
  auto set = [&](int16_t v) {
    if (cmd.rfind("ECHO", 0) == 0 || cmd.rfind("echo", 0) == 0) gConfig.Options.Echo = v;
    else if (cmd.rfind("LINEFEEDS", 0) == 0) gConfig.Options.LineFeeds = v;
    else gConfig.Options.XonXoff = v;
  };
  auto get = [&]() -> int {
    if (cmd.rfind("ECHO", 0) == 0 || cmd.rfind("echo", 0) == 0) return gConfig.Options.Echo;
    if (cmd.rfind("LINEFEEDS", 0) == 0) return gConfig.Options.LineFeeds;
    return gConfig.Options.XonXoff;
  };
  set(c.before);
  Run(c.command);
  EXPECT_EQ(get(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleCommands,
    ::testing::Values(ToggleCase{"EchoOnFromOff", 0, "ECHO ON", 1}, ToggleCase{"EchoOnFromOn", 1, "ECHO ON", 1},
                      ToggleCase{"EchoOffFromOn", 1, "ECHO OFF", 0}, ToggleCase{"EchoAloneToggles", 1, "ECHO", 0},
                      ToggleCase{"EchoLowerCase", 0, "echo on", 1},
                      ToggleCase{"LineFeedsOn", 1, "LINEFEEDS ON", 1}, ToggleCase{"LineFeedsToggle", 0, "LINEFEEDS", 1},
                      ToggleCase{"XflowOff", 1, "XFLOW OFF", 0}, ToggleCase{"XflowOffStaysOff", 0, "XFLOW OFF", 0},
                      ToggleCase{"XflowToggle", 0, "XFLOW", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, EchoPopupNamesTheNewState) {
  gConfig.Options.Echo = 0;
  KeyboardFlush();
  // Read the pop-up while it waits: a key pushed later ends it.
  std::thread reader([] {
    while (DisplayRowText(8).find("ECHO is now") == std::string::npos) std::this_thread::yield();
    KeyboardPush(0x3920);
  });
  RunCommand("ECHO");
  reader.join();
  EXPECT_EQ(+gConfig.Options.Echo, 1);
}

TEST_F(CommandsTest, LinesSwitchesTo50RowsAndBack) {
  DisplaySetRows(25);
  Run("LINES");
  EXPECT_EQ(+gConfig.Display.ScreenRows, 50);
  EXPECT_EQ(+gConfig.Display.Vga50, 50);
  EXPECT_EQ(+gConfig.Display.StatusLineRow, 50);
  EXPECT_EQ(DisplayRows(), 50);
  EXPECT_EQ(gVirtualScreen.rows, 49);
  Run("LINES");
  EXPECT_EQ(+gConfig.Display.ScreenRows, 25);
  EXPECT_EQ(+gConfig.Display.Vga50, 0);
  EXPECT_EQ(DisplayRows(), 25);
  EXPECT_EQ(gVirtualScreen.rows, 24);
}

TEST_F(CommandsTest, StatusTwiceGivesBackTheLayout) {
  VsPutString("some text");
  Run("STATUS");
  EXPECT_EQ(+gConfig.Display.StatusLine, 0);
  EXPECT_EQ(gVirtualScreen.rows, 25);
  EXPECT_EQ(gConsole.bottom, 25);
  Run("STATUS");
  EXPECT_EQ(+gConfig.Display.StatusLine, 1);
  EXPECT_EQ(gVirtualScreen.rows, 24);
  EXPECT_EQ(gConsole.bottom, 24);
  EXPECT_EQ(DisplayRowText(0).substr(0, 9), std::string(9, ' '));
}

TEST_F(CommandsTest, ClearScreenAndDoorwayAndBackspace) {
  VsPutString("junk");
  Run("CLRSCR");
  while (VsPending()) VsFlush();
  EXPECT_EQ(DisplayRowText(0).substr(0, 4), "    ");
  Run("doorway");
  EXPECT_EQ(+gConfig.Options.Doorway, 1);
  Run("DOORWAY");
  EXPECT_EQ(+gConfig.Options.Doorway, 0);
  Run("BSISDEL");
  EXPECT_EQ(+gConfig.Options.BsIsDel, 1);
  EXPECT_EQ(OutXlate[8], 127);
  Run("BSISDEL");
  EXPECT_EQ(+gConfig.Options.BsIsDel, 0);
  EXPECT_EQ(OutXlate[8], 8);
}

TEST_F(CommandsTest, UnknownNamesAndCommandsOfLaterFeaturesDoNothing) {
  Config before = gConfig;
  for (const char* name : {"NOTHING", "NO SUCH COMMAND", "ECH"}) RunCommand(name);
  EXPECT_EQ(std::memcmp(&before, &gConfig, sizeof gConfig), 0);
}

TEST_F(CommandsTest, HangUpOnASocketLineDisconnectsThenReconnects) {
  SocketPeer peer(dir_.File("line.sock"));
  gConfig.Line.Port = 9;
  std::strcpy(gConfig.Line.PipeName, peer.path().c_str());
  PortOpen(9, 2400, 0, 8, 1);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PortModemStatus() & kSignalCarrier);
  Run("HANG-UP");
  EXPECT_FALSE(PortModemStatus() & kSignalCarrier);
  EXPECT_EQ(peer.Receive(1, 500), "");  // the connection is closed
  Run("HANG-UP");
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(PortModemStatus() & kSignalCarrier);
  gDialer.logonPassword = "secret";
  Run("PASSWORD");
  EXPECT_EQ(peer.Receive(7), "secret\r");
  PortClose();
}

// DIALER: an entry with a script connects through a modem on the socket
// line; the script's name reaches the script runner once the phone book
// screen has closed, and PASSWORD sends the connected entry's password.
std::string gScriptRun;
TEST_F(CommandsTest, DialerHandsTheConnectScriptToTheRunnerAndPasswordSendsTheEntrysPassword) {
  SocketPeer peer(dir_.File("line.sock"));
  gConfig.Line.Port = 9;
  std::strcpy(gConfig.Line.PipeName, peer.path().c_str());
  PortOpen(9, 2400, 0, 8, 1);
  ASSERT_TRUE(peer.Accept());
  ASSERT_EQ(BookLoad("KRFON"), kBookNative);
  PhoneEntry& entry = gPhoneBook.entries[0];
  ENTRY_SET_TEXT(entry.name, "Alpha");
  ENTRY_SET_TEXT(entry.number, "555");
  ENTRY_SET_TEXT(entry.script, "login.cmd");
  ENTRY_SET_TEXT(entry.password, "sesame");
  std::FILE* script = std::fopen("login.cmd", "w");
  ASSERT_NE(script, nullptr);
  std::fclose(script);
  ScriptHooks hooks;
  hooks.run = [](const char* name, const char* args) { gScriptRun = std::string(name) + "|" + args; };
  ScriptHooksInstall(hooks);

  std::thread modem([&] {
    std::string heard;
    for (int i = 0; i < 50 && heard.find("ATDT555\r") == std::string::npos; ++i) heard += peer.Receive(64, 200);
    peer.Send("CONNECT 2400\r");
  });
  KeyboardPush(0x1C0D);  // Enter: dial the current entry
  RunCommand("DIALER");
  modem.join();
  EXPECT_EQ(gScriptRun, "login.cmd|");
  EXPECT_TRUE(gTerminal.connectScript.empty());
  EXPECT_EQ(gPhoneBook.entries[0].total_calls, 1);
  peer.Drain();
  Run("PASSWORD");
  EXPECT_EQ(peer.Receive(7), "sesame\r");

  // A later call from a script's dial list connects another entry without
  // the DIALER command: PASSWORD sends that entry's password, never the
  // earlier one's.
  PhoneEntry& beta = gPhoneBook.entries[1];
  ENTRY_SET_TEXT(beta.name, "Beta");
  ENTRY_SET_TEXT(beta.number, "556");
  ENTRY_SET_TEXT(beta.password, "open2");
  std::thread modem2([&] {
    std::string heard;
    for (int i = 0; i < 50 && heard.find("ATDT556\r") == std::string::npos; ++i) heard += peer.Receive(64, 200);
    peer.Send("CONNECT 2400\r");
  });
  EXPECT_EQ(PhoneBookScreen("2"), 1);
  modem2.join();
  peer.Drain();
  Run("PASSWORD");
  EXPECT_EQ(peer.Receive(6), "open2\r");

  ScriptHooksInstall({});
  BookRelease();
  PortClose();
}

// The command processor as a recorder: each start appends its arguments,
// one line per start, to a file beside it.
class ShellCommandsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    const char* old = std::getenv("COMSPEC");
    hadComspec_ = old != nullptr;
    if (old) oldComspec_ = old;
    std::string script = dir_.File("processor.sh");
    WriteFileBytes(script, "#!/bin/sh\nprintf '[%s]' \"$@\" >> '" + log() + "'\necho >> '" + log() + "'\n");
    chmod(script.c_str(), 0755);
    setenv("COMSPEC", script.c_str(), 1);
  }
  void TearDown() override {
    if (hadComspec_)
      setenv("COMSPEC", oldComspec_.c_str(), 1);
    else
      unsetenv("COMSPEC");
    CommandsTest::TearDown();
  }
  std::string log() const { return dir_.File("processor.log"); }

  bool hadComspec_ = false;
  std::string oldComspec_;
};

struct ShellCase {
  const char* name;
  const char* command;
  std::vector<uint16_t> keys;  // on the key help screen, then the key after a command
  const char* started;         // what the processor was started with
};
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellCommands : public ShellCommandsTest, public ::testing::WithParamInterface<ShellCase> {};

constexpr uint16_t kRight = 0x4D00, kDown = 0x5000, kEnter = 0x1C0D, kSpace = 0x3920;

TEST_P(ShellCommands, StartsTheProcessorWithTheChosenCommand) {
  const ShellCase& c = GetParam();
  for (uint16_t k : c.keys) KeyboardPush(k);
  RunCommand(c.command);
  KeyboardFlush();
  EXPECT_EQ(ReadFileBytes(log()), c.started);
}

// The help screen's second column starts with RECEIVE FILES; DOS is one
// below it and "DOS:DIR /P" five below.  A chosen name that is as long as
// "HELPSCREEN" must not be mistaken for the caller's own text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellCommands,
    ::testing::Values(
        ShellCase{"HelpScreenDosDir", "HELPSCREEN", {kRight, kDown, kDown, kDown, kDown, kDown, kEnter, kSpace},
                  "[-c][DIR /P]\n"},
        ShellCase{"HelpScreenDos", "HELPSCREEN", {kRight, kDown, kEnter}, "[]\n"},
        ShellCase{"MacroKeepsTheCommandCase", "dos:ls -l /Tmp", {kSpace}, "[-c][ls -l /Tmp]\n"},
        ShellCase{"DosAlone", "DOS", {}, "[]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the display has shown while a command ran.
std::string gWatchedText;
bool gWatchedSeen = false;
void WatchDisplay() {
  for (int r = 0; r < DisplayRows() && !gWatchedSeen; ++r)
    gWatchedSeen = DisplayRowText(r).find(gWatchedText) != std::string::npos;
}

// Without the scripting layer the script commands say so; RUN SCRIPT asks
// for the name and the parameters first.
TEST_F(CommandsTest, ScriptCommandsWithoutScriptingSayTheyAreNotAvailable) {
  struct Case {
    const char* command;
    const char* name;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {{"RUN SCRIPT", "RUN SCRIPT", {0x1E61, 0x1C0D, 0x1C0D}},
                        {"RUN SCRIPT login", "RUN SCRIPT", {}},
                        {"LEARN SCRIPT", "LEARN SCRIPT", {}}};
  DisplaySetChangeListener(&WatchDisplay);
  for (const Case& c : cases) {
    gWatchedText = std::string(c.name) + " is not available in this version";
    gWatchedSeen = false;
    for (uint16_t key : c.keys) KeyboardPush(key);
    Config before = gConfig;
    Run(c.command);
    EXPECT_TRUE(gWatchedSeen) << c.command;
    EXPECT_EQ(std::memcmp(&before, &gConfig, sizeof gConfig), 0) << c.command;
  }
  DisplaySetChangeListener(nullptr);
}

// RUN SCRIPT hands the name in its own letter case, with the parameters last
// typed at the prompt; ESC at a prompt runs nothing.
TEST_F(CommandsTest, RunScriptHandsNameAndParametersToTheScriptingLayer) {
  ScriptHooks hooks;
  hooks.run = [](const char* name, const char* args) { gScriptRun = std::string(name) + "|" + args; };
  ScriptHooksInstall(hooks);
  gCommands.scriptName.clear();
  gCommands.scriptParameter.clear();
  for (uint16_t key : {0x1E61, 0x1C0D, 0x3062, 0x1C0D}) KeyboardPush(key);  // "a" Enter "b" Enter
  gScriptRun.clear();
  Run("RUN SCRIPT");
  EXPECT_EQ(gScriptRun, "a|b");
  gScriptRun.clear();
  Run("RUN SCRIPT LoGiN.cmd");
  EXPECT_EQ(gScriptRun, "LoGiN.cmd|b");
  KeyboardPush(0x011B);
  gScriptRun.clear();
  Run("RUN SCRIPT");
  EXPECT_EQ(gScriptRun, "");
  ScriptHooksInstall({});
}

}  // namespace
