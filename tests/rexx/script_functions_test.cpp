// The functions scripts call, through their bodies (no interpreter): the
// argument-count checks, caret notation, the port texts, the key and string
// reads with echo-back, time-out and halt, the prompt wait with the display
// thread running, colours, transfers with an unknown letter, and macros.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "config/config.h"
#include "core/emulation_host.h"
#include "core/script_hooks.h"
#include "core/session.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "keys/macro_file.h"
#include "keys/translate_tables.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "port/port_driver.h"
#include "rexx/script_functions.h"
#include "rexx/script_state.h"
#include "screen/console.h"
#include "screen/virtual_screen.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"
#include "transfer/front_end.h"

namespace {

using Args = std::vector<std::string>;

const RexxFunctionEntry* Find(const std::string& name) {
  for (const RexxFunctionEntry& f : ScriptFunctions())
    if (f.name == name) return &f;
  return nullptr;
}

// Calls a function the way the interpreter does; the result of an
// incorrect call is "<incorrect>".
std::string Call(const std::string& name, const Args& args) {
  const RexxFunctionEntry* f = Find(name);
  if (!f) return "<not registered>";
  std::string result = "<unset>";
  return f->body(args, &result) ? result : "<incorrect>";
}

TEST(ScriptFunctionTable, AllTwentySevenInRegistrationOrder) {
  std::vector<std::string> names;
  for (const RexxFunctionEntry& f : ScriptFunctions()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "SetKR",         "GetKR",          "DispKR",        "SendKR",       "DiseKR",
                       "FindKR",        "GetKeyKR",       "GetKeyLocalKR", "GetKeyRemoteKR", "GetStrKR",
                       "GetStrLocalKR", "GetStrRemoteKR", "DialKR",        "ClrscrKR",     "SendFilesKR",
                       "ReceiveFilesKR", "ExitKR",        "DelayKR",       "SleepKR",      "WaitTimeKR",
                       "SendBreakKR",   "AnsiColorKR",    "DumpScreenKR",  "LogKR",        "FlushBufferKR",
                       "HangUpKR",      "DoMacroKR"}));
}

struct CaretCase {
  const char* text;
  std::string decoded;
};

TEST(ScriptCaretNotation, DecodesControlsCaretsAndLeavesTheRest) {
  const CaretCase cases[] = {
      {"ATZ^M", "ATZ\r"},       {"a^^b", "a^b"},      {"^[", "\x1b"},       {"end^", "end^"},
      {"^m^j", "\r\n"},         {"^@x", std::string("\0x", 2)}, {"plain", "plain"}, {"^^^M", "^\r"},
  };
  for (const CaretCase& c : cases) EXPECT_EQ(CaretDecode(c.text), c.decoded) << c.text;
}

// A socket line to a peer on the headless host, no terminal threads: the
// test thread is the script's thread with the terminal paused.
class ScriptFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cd_ = std::make_unique<ScopedChdir>(dir_.path());
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ConfigSetCreationDefaults(0, 25);
    gConfig.Line.Port = 9;
    std::strcpy(gConfig.Line.PipeName, peer_->path().c_str());
    gConfig.Options.Emulation = 0;
    ASSERT_TRUE(HostStart(HostKind::Headless));
    DisplaySetRows(25);
    ConSetScreenRows(25);
    KeyboardFlush();
    XlateSetIdentity();
    VsRelease();
    VsInit(24);
    EmuSelect(0);
    ScriptStateReset();
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
  }
  void TearDown() override {
    ScriptStateReset();
    KeyboardFlush();
    PortFlush();  // the receive queue outlives the line
    PortClose();
    HostStop();
    cd_.reset();
  }
  static bool ScreenShows(int row, const std::string& text) {
    VsFlush();
    return DisplayRowText(row).compare(0, text.size(), text) == 0;
  }
  // Waits until the bytes sent by the peer are in the receive queue.
  void PeerSends(const std::string& bytes) {
    peer_->Send(bytes);
    ASSERT_TRUE(WaitUntil([&] { return PortAvailable() >= static_cast<int32_t>(bytes.size()); }));
  }

  TempDir dir_;
  std::unique_ptr<ScopedChdir> cd_;
  std::unique_ptr<SocketPeer> peer_;
};

// Every function refuses a wrong number of arguments and then does nothing:
// nothing reaches the line, the screen or the script state.
TEST_F(ScriptFunctionsTest, WrongArgumentCountsAreIncorrectCallsThatDoNothing) {
  const std::map<std::string, std::vector<size_t>> wrong = {
      {"SetKR", {0, 1}},       {"GetKR", {0}},           {"DispKR", {0, 2}},        {"SendKR", {0, 2}},
      {"DiseKR", {0, 2}},      {"FindKR", {0, 11}},      {"GetKeyKR", {1}},         {"GetKeyLocalKR", {1}},
      {"GetKeyRemoteKR", {1}}, {"GetStrKR", {3}},        {"GetStrLocalKR", {3}},    {"GetStrRemoteKR", {3}},
      {"DialKR", {0, 2}},      {"ClrscrKR", {1}},        {"SendFilesKR", {1, 3}},   {"ReceiveFilesKR", {1, 3}},
      {"ExitKR", {2}},         {"DelayKR", {0, 2}},      {"SleepKR", {0, 2}},       {"WaitTimeKR", {1, 3}},
      {"SendBreakKR", {1}},    {"AnsiColorKR", {1, 3}},  {"DumpScreenKR", {0, 2}},  {"LogKR", {0, 2}},
      {"FlushBufferKR", {1}},  {"HangUpKR", {1}},        {"DoMacroKR", {0, 2}},
  };
  ASSERT_EQ(wrong.size(), ScriptFunctions().size());
  VsPutString("KEEP");
  PeerSends("q");  // a read or a flush would take it
  KeyboardPush(0x1E61);
  for (const auto& [name, counts] : wrong) {
    for (size_t count : counts) {
      Args args(count, "1");
      EXPECT_EQ(Call(name, args), "<incorrect>") << name << " with " << count;
    }
  }
  EXPECT_EQ(peer_->Receive(1, 300), "");
  EXPECT_TRUE(ScreenShows(0, "KEEP"));
  EXPECT_EQ(PortQueued(), 1);
  uint16_t key = 0;
  EXPECT_TRUE(KeyboardPeek(&key));
  EXPECT_FALSE(std::ifstream("1").good());  // no screen dump was written
}

TEST_F(ScriptFunctionsTest, SendKRDecodesCaretsAndLocalOnlySendsNothing) {
  EXPECT_EQ(Call("SendKR", {"ATZ^M"}), "");
  EXPECT_EQ(peer_->Receive(4), "ATZ\r");
  EXPECT_EQ(Call("SendKR", {"a^^b"}), "");
  EXPECT_EQ(peer_->Receive(3), "a^b");
  // A text beyond 255 characters is cut before it is decoded.
  EXPECT_EQ(Call("SendKR", {std::string(254, 'x') + "^M"}), "");
  EXPECT_EQ(peer_->Receive(300, 1000), std::string(254, 'x') + "^");

  EXPECT_EQ(Call("DiseKR", {"Hi^M^J"}), "");
  EXPECT_EQ(peer_->Receive(4), "Hi\r\n");
  EXPECT_TRUE(ScreenShows(0, "Hi"));

  gScript.localOnly = true;
  EXPECT_EQ(Call("SendKR", {"secret^M"}), "");
  EXPECT_EQ(Call("DiseKR", {"shown"}), "");
  EXPECT_EQ(peer_->Receive(1, 300), "");
  EXPECT_TRUE(ScreenShows(1, "shown"));
}

TEST_F(ScriptFunctionsTest, KeyReadsEchoBackAndExtendedKeys) {
  gScript.echoBack = true;
  PeerSends("x");
  EXPECT_EQ(Call("GetKeyRemoteKR", {}), "x");
  EXPECT_EQ(peer_->Receive(1), "x");
  EXPECT_TRUE(ScreenShows(0, "x"));
  // A key read from the keyboard goes to the line only when the port is a
  // source too.
  KeyboardPush(0x1E61);
  EXPECT_EQ(Call("GetKeyLocalKR", {}), "a");
  KeyboardPush(0x3062);
  EXPECT_EQ(Call("GetKeyKR", {}), "b");
  EXPECT_EQ(peer_->Receive(2, 300), "b");
  // An extended key gives NUL, then its scan code.
  gScript.echoBack = false;
  KeyboardPush(0x3B00);  // F1
  EXPECT_EQ(Call("GetKeyKR", {}), std::string(1, '\0'));
  EXPECT_EQ(Call("GetKeyKR", {}), std::string(1, '\x3B'));
  // Local-only reads the keyboard, not the line.
  gScript.localOnly = true;
  PeerSends("r");
  KeyboardPush(0x2C7A);
  EXPECT_EQ(Call("GetKeyRemoteKR", {}), "z");
  gScript.localOnly = false;
  // Time-out: NUL.
  gScript.timeout = 1;
  EXPECT_EQ(Call("GetKeyRemoteKR", {}), "r");
  EXPECT_EQ(Call("GetKeyRemoteKR", {}), std::string(1, '\0'));
}

struct LineCase {
  const char* name;
  Args args;
  std::string received;
  std::string result;
  std::string sentBack;  // what the line gets besides the received text
};

TEST_F(ScriptFunctionsTest, StringReadsFromTheLine) {
  const LineCase cases[] = {
      {"plain", {}, "hello\r", "hello", ""},
      {"default text is sent and kept", {"ab"}, "c\r", "abc", "ab"},
      {"backspace erases on both sides", {"", "10"}, "ab\bc\r", "ac", " \b"},
      {"backspace on empty", {}, "\bk\r", "k", " "},
      {"full string takes the character back", {"", "2"}, "abc\r", "ab", "\b \b"},
  };
  for (const LineCase& c : cases) {
    PeerSends(c.received);
    EXPECT_EQ(Call("GetStrRemoteKR", c.args), c.result) << c.name;
    EXPECT_EQ(peer_->Drain(150), c.sentBack) << c.name;
  }
  gScript.timeout = 1;
  PeerSends("part");
  EXPECT_EQ(Call("GetStrRemoteKR", {}), "TIMEOUT");
}

TEST_F(ScriptFunctionsTest, KeyboardStringReadUsesTheLineEditor) {
  VsPutString("Name? ");
  for (uint16_t key : {0x1E61, 0x3062, 0x1C0D}) KeyboardPush(key);
  EXPECT_EQ(Call("GetStrLocalKR", {"x", "10"}), "xab");
  EXPECT_TRUE(ScreenShows(0, "Name? xab"));
  // Local-only makes the both-sources read a keyboard read as well.
  gScript.localOnly = true;
  PeerSends("remote\r");
  for (uint16_t key : {0x2C7A, 0x011B}) KeyboardPush(key);
  EXPECT_EQ(Call("GetStrKR", {}), "z");
  EXPECT_EQ(peer_->Receive(1, 300), "");
}

// A halt ends every wait while it runs, and the function returns as for a
// time-out (the string reads with what they have).
TEST_F(ScriptFunctionsTest, HaltEndsEveryWait) {
  // The prompt wait asks the scripting layer's hook, as the running program
  // installs it.
  ScriptHooks saved = gScriptHooks;
  gScriptHooks.halting = [] { return gScript.haltRequested.load(); };
  gScript.timeout = 0;
  const std::pair<const char*, Args> waits[] = {
      {"GetKeyKR", {}},          {"GetStrRemoteKR", {}}, {"GetStrLocalKR", {}},
      {"DelayKR", {"600000"}},   {"SleepKR", {"600"}},   {"WaitTimeKR", {"99", "99"}},
      {"FindKR", {"never"}},
  };
  for (const auto& [name, args] : waits) {
    gScript.haltRequested = false;
    std::thread halter([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      gScript.haltRequested = true;
    });
    auto call = std::async(std::launch::async, [&, n = name, a = args] { return Call(n, a); });
    bool ended = call.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    halter.join();
    ASSERT_TRUE(ended) << name;
    std::string result = call.get();
    if (std::string(name) == "FindKR")
      EXPECT_EQ(result, "TIMEOUT");
    else if (std::string(name) == "GetKeyKR")
      EXPECT_EQ(result, std::string(1, '\0'));
    else
      EXPECT_EQ(result, "") << name;
  }
  gScriptHooks = saved;
  TerminalResume();  // the waits that resume the display leave it paused
  // A halted SendKR stops before its next character.
  gScript.pacing = 1000;
  EXPECT_EQ(Call("SendKR", {"abc"}), "");
  EXPECT_EQ(peer_->Receive(1, 300), "");
}

TEST_F(ScriptFunctionsTest, AnsiColorSendsTheSequence) {
  const struct {
    Args args;
    const char* sent;
  } cases[] = {
      {{"7", "0"}, "\x1b[0;37;40m"},
      {{"14", "1"}, "\x1b[1;33;44m"},
      {{"4", "6"}, "\x1b[0;31;43m"},
      {{"17", "9"}, "\x1b[0;34;44m"},  // outside the colour numbers: wrapped
      {{"red", "-1"}, "\x1b[0;30;47m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call("AnsiColorKR", c.args), "");
    EXPECT_EQ(peer_->Receive(std::strlen(c.sent)), c.sent) << c.args[0] << "," << c.args[1];
  }
}

TEST_F(ScriptFunctionsTest, TransfersWithAnUnknownLetterFailWithoutATransfer) {
  for (int i = 0; i < kProtocolCount; ++i) gConfig.ExternalProtocols[i].Hotkey = '\0';
  gConfig.ExternalProtocols[0].Hotkey = 'Z';
  EXPECT_EQ(Call("SendFilesKR", {"Q", "file.txt"}), "0");
  EXPECT_EQ(Call("ReceiveFilesKR", {"", ""}), "0");  // blank rows carry no letter
  EXPECT_EQ(peer_->Receive(1, 300), "");
  EXPECT_TRUE(gTransfer.scriptPath.empty());
}

TEST_F(ScriptFunctionsTest, MacrosRunByNameAndTheLineCanBeFlushedAndHungUp) {
  gMacros.count = 1;
  std::memset(&gMacros.records[0], 0, sizeof gMacros.records[0]);
  std::strcpy(gMacros.records[0].KeyName, "Alt-L");
  std::strcpy(gMacros.records[0].Text, "hi^M");
  gConfig.Options.MacroPacing = 0;
  EXPECT_EQ(Call("DoMacroKR", {"NoSuchKey"}), "NOT FOUND");
  EXPECT_EQ(Call("DoMacroKR", {"alt-l"}), "");
  EXPECT_EQ(peer_->Receive(3), "hi\r");
  gMacros.count = 0;

  PeerSends("junk");
  EXPECT_EQ(Call("FlushBufferKR", {}), "");
  PeerSends("k");
  EXPECT_EQ(Call("GetKeyRemoteKR", {}), "k");

  EXPECT_EQ(Call("HangUpKR", {}), "1");
  EXPECT_EQ(peer_->Receive(1, 300), "");
  EXPECT_FALSE(PortModemStatus() & kSignalCarrier);
}

// ExitKR ends the program as the exit command does; a whole number is the
// program's exit status.
using ScriptExitDeathTest = ScriptFunctionsTest;
TEST_F(ScriptExitDeathTest, ExitEndsTheProgramWithTheNumberAsItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Call("ExitKR", {"3"}), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(Call("ExitKR", {"dtrup"}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Call("ExitKR", {"bye"}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Call("ExitKR", {}), ::testing::ExitedWithCode(0), "");
}

// The prompt wait with the terminal's threads running: the display thread
// shows the received text and matches it; the script's thread owns the
// terminal again afterwards.
class ScriptFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ConfigSetCreationDefaults(0, 25);
    gConfig.Line.Port = 9;
    std::strcpy(gConfig.Line.PipeName, peer_->path().c_str());
    gConfig.Options.Emulation = 0;
    ASSERT_TRUE(HostStart(HostKind::Headless));
    DisplaySetRows(25);
    KeyboardFlush();
    XlateSetIdentity();
    VsRelease();
    VsInit(24);
    EmuSelect(0);
    ScriptStateReset();
    EmuSetHost(EmulationPortHost());
    PortOpen(9, 2400, 0, 8, 1);
    ASSERT_EQ(PortCurrent(), 9);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
    SessionStartThreads();
    TerminalPause();  // as while a script runs
  }
  void TearDown() override {
    ScriptStateReset();
    TerminalResume();
    SessionStopThreads();
    PortReaderStop();
    EmuRepliesStop();
    EmuSetHost(nullptr);
    PortClose();
    HostStop();
  }
  static bool ScreenShowsSomewhere(const std::string& text) {
    for (int r = 0; r < 24; ++r)
      if (DisplayRowText(r).find(text) != std::string::npos) return true;
    return false;
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
};

TEST_F(ScriptFindTest, FindsAPromptInAnyCaseAndTimesOut) {
  peer_->Send("Welcome\r\nPassword:");
  EXPECT_EQ(Call("FindKR", {"login:", "password:"}), "password:");
  EXPECT_TRUE(ScreenShowsSomewhere("Password:"));
  // The result is the text as decoded.
  peer_->Send("ok\r");
  EXPECT_EQ(Call("FindKR", {"OK^M"}), "OK\r");
  gScript.timeout = 1;
  peer_->Send("nothing of it");
  EXPECT_EQ(Call("FindKR", {"login:"}), "TIMEOUT");
  EXPECT_TRUE(WaitUntil([] { return ScreenShowsSomewhere("nothing of it"); }));
}

}  // namespace
