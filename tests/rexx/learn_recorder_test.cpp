// The learn recorder: the header with the settings in force, one step per
// Enter (the prompt seen before typing began, a pause, the typed text), the
// ring that keeps only the last characters received, text from the remote
// kept as data inside the script's strings, the LEARN SCRIPT command and the
// two threads that feed the recorder.
#include "rexx/learn_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "core/commands.h"
#include "rexx/rexx_engine.h"
#include "rexx/script_state.h"
#include "screen/widget_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D;

const std::string kHeaderStart =
    "/* Kestrune Learned REXX Script File */\n"
    "\n"
    "/* Turn REXX debug tracing off */\n"
    "Trace(Off);\n"
    "\n"
    "/* Set timeout */\n"
    "SetKR(TimeOut,60);\n"
    "\n"
    "/* Set inter-character pacing to 40ms */\n"
    "SetKR(Pacing,40);\n"
    "\n"
    "/* Set emulation and toggles */\n";
const std::string kSessionStart = "/* Start Script Session */\n";

void Receive(const std::string& text) {
  for (unsigned char c : text) LearnRecordReceived(c);
}
void Type(const std::string& text) {
  for (unsigned char c : text) LearnRecordKey(c == '\r' ? kEnter : c);
}

// Reads a double-quoted REXX string at `pos` the way the interpreter does
// (a doubled quote is one quote, a single quote ends it); `pos` ends up after
// the closing quote, or at npos when the string never ends.
std::string ReadRexxString(const std::string& text, size_t& pos) {
  std::string out;
  if (pos >= text.size() || text[pos] != '"') {
    pos = std::string::npos;
    return out;
  }
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] != '"') {
      out += text[pos];
    } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
      out += '"';
      ++pos;
    } else {
      ++pos;
      return out;
    }
  }
  pos = std::string::npos;
  return out;
}

class LearnRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { ConfigSetCreationDefaults(0, 25); }
  void TearDown() override {
    if (LearnActive()) LearnStop();
  }

  void Start() {
    std::FILE* f = std::fopen(path_.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    LearnStart(f);
    ASSERT_TRUE(LearnActive());
  }
  // What the steps wrote: the file after the header (read while learning,
  // since each step is written at once).
  std::string Steps() const {
    std::string all = ReadFileBytes(path_);
    size_t at = all.find(kSessionStart);
    return at == std::string::npos ? "<no header>" : all.substr(at + kSessionStart.size());
  }

  TempDir dir_;
  std::string path_ = dir_.File("learned.cmd");
};

TEST_F(LearnRecorderTest, HeaderCarriesTheSettingsAndStopWritesExit) {
  gConfig.Options.Emulation = 3;
  gConfig.Options.Echo = 1;
  gConfig.Options.LineFeeds = 0;
  gConfig.Options.XonXoff = 1;
  gConfig.Options.BsIsDel = 2;
  Start();
  LearnStop();
  EXPECT_FALSE(LearnActive());
  EXPECT_EQ(ReadFileBytes(path_), kHeaderStart +
                                      "SetKR(Emulation,3);\n"
                                      "SetKR(Echo,1);\n"
                                      "SetKR(Linefeeds,0);\n"
                                      "SetKR(XonXoff,1);\n"
                                      "SetKR(BSIsDel,2);\n"
                                      "\n" +
                                      kSessionStart + "    Exit\n");
  // Once stopped nothing more is recorded and a second stop does nothing.
  Receive("late");
  Type("x\r");
  LearnStop();
  EXPECT_EQ(Steps(), "    Exit\n");
}

TEST_F(LearnRecorderTest, EachEnterWritesAStep) {
  Start();
  Receive("Name? ");
  Type("bob\r");
  EXPECT_EQ(Steps(),
            "    ret=FindKR(\"Name? \");\n"
            "    DelayKR(100);\n"
            "    SendKR(\"bob^M\");\n"
            "\n");
  // Nothing received since: no FindKR line.  Keys without a character code
  // (cursor keys) are not recorded, nor are received NULs.
  LearnRecordKey(0x4800);
  Receive(std::string(1, '\0'));
  Type("\r");
  // What the remote sends after typing began (the echo) is not the prompt;
  // after Enter the ring collects again.
  Receive("Pass? ");
  Type("se");
  Receive("se and more");
  Type("cret\r");
  EXPECT_EQ(Steps(),
            "    ret=FindKR(\"Name? \");\n"
            "    DelayKR(100);\n"
            "    SendKR(\"bob^M\");\n"
            "\n"
            "    DelayKR(100);\n"
            "    SendKR(\"^M\");\n"
            "\n"
            "    ret=FindKR(\"Pass? \");\n"
            "    DelayKR(100);\n"
            "    SendKR(\"secret^M\");\n"
            "\n");
  LearnStop();
  EXPECT_EQ(Steps().substr(Steps().size() - 9), "    Exit\n");
}

TEST_F(LearnRecorderTest, OnlyTheLast21ReceivedCharactersAreKept) {
  Start();
  Receive("abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
  Type("y\r");
  Receive("\r\n12345");  // the ring starts empty for the next step
  Type("\r");
  EXPECT_EQ(Steps(),
            "    ret=FindKR(\"jklmnopqrstuvwxyz0123\");\n"
            "    DelayKR(100);\n"
            "    SendKR(\"y^M\");\n"
            "\n"
            "    ret=FindKR(\"^M^J12345\");\n"
            "    DelayKR(100);\n"
            "    SendKR(\"^M\");\n"
            "\n");
}

// A step typed past 256 characters is written as it stands; the rest goes on
// in the next step, with no prompt of its own, so nothing typed is lost.
TEST_F(LearnRecorderTest, TypingPast256CharactersContinuesInTheNextStep) {
  Start();
  Receive("Text: ");
  Type(std::string(300, 'a') + "\r");
  EXPECT_EQ(Steps(), "    ret=FindKR(\"Text: \");\n"
                     "    DelayKR(100);\n"
                     "    SendKR(\"" + std::string(256, 'a') + "\");\n"
                     "\n"
                     "    DelayKR(100);\n"
                     "    SendKR(\"" + std::string(44, 'a') + "^M\");\n"
                     "\n");
}

// Every text comes out as the body of a REXX string that the interpreter
// reads back whole, and the caret decoding the script functions use gives
// the original bytes again.
TEST(LearnQuote, CaretsAndDoubledQuotes) {
  struct Case {
    std::string text, quoted;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"\r\n", "^M^J"},
      {std::string("\0\x01\x1B\x1F", 4), "^@^A^[^_"},
      {"\x7F", "^\xBF"},
      {"a^b", "a^^b"},
      {"^M", "^^M"},
      {"say \"hi\"", "say \"\"hi\"\""},
      {"\"", "\"\""},
      {"\xB1\xC4 \xFF", "\xB1\xC4 \xFF"},
      {"x\");call SysCmd \"rm", "x\"\");call SysCmd \"\"rm"},
  };
  for (const Case& c : cases) {
    std::string quoted = LearnQuote(c.text);
    EXPECT_EQ(quoted, c.quoted) << c.text;
    std::string literal = "\"" + quoted + "\"";
    size_t pos = 0;
    std::string read = ReadRexxString(literal, pos);
    EXPECT_EQ(pos, literal.size()) << c.text;
    EXPECT_EQ(CaretDecode(read), c.text);
  }
}

// A remote system that shows a prompt made to close the string and add a
// clause of its own: the learned script hands it to FindKR as text, and
// nothing of it runs.  The second prompt would even make a valid clause.
TEST_F(LearnRecorderTest, HostilePromptStaysData) {
  struct Case {
    std::string prompt, findLine;
  };
  const std::vector<Case> cases = {
      {"x\");call SysCmd \"rm", "    ret=FindKR(\"x\"\");call SysCmd \"\"rm\");\n"},
      {"\");call SysCmd;x=(\"", "    ret=FindKR(\"\"\");call SysCmd;x=(\"\"\");\n"},
  };
  for (const Case& c : cases) {
    Start();
    Receive(c.prompt);
    Type("y\r");
    LearnStop();
    EXPECT_EQ(Steps(), c.findLine +
                           "    DelayKR(100);\n"
                           "    SendKR(\"y^M\");\n"
                           "\n"
                           "    Exit\n");

    std::vector<std::string> found, sent, commands;
    int injected = 0;
    auto none = [](const std::vector<std::string>&, std::string* result) {
      result->clear();
      return true;
    };
    std::vector<RexxFunctionEntry> functions = {
        {"SetKR", none},
        {"DelayKR", none},
        {"FindKR",
         [&](const std::vector<std::string>& a, std::string* r) {
           if (!a.empty()) found.push_back(a[0]);
           *r = "1";
           return true;
         }},
        {"SendKR",
         [&](const std::vector<std::string>& a, std::string* r) {
           if (!a.empty()) sent.push_back(a[0]);
           return none(a, r);
         }},
        {"SysCmd",
         [&](const std::vector<std::string>& a, std::string* r) {
           ++injected;
           return none(a, r);
         }},
    };
    RexxScriptHooks hooks;
    hooks.say = [](const std::string&) {};
    hooks.command = [&](const std::string& command) {
      commands.push_back(command);
      return 0;
    };
    RexxRunResult run = RexxRunScript(path_, "", functions, "KRLEARNTEST", hooks);
    EXPECT_EQ(run.startCode, 0) << c.prompt;
    EXPECT_EQ(injected, 0) << c.prompt;
    EXPECT_EQ(found.size(), 1u) << c.prompt;
    if (!found.empty()) {
      EXPECT_EQ(CaretDecode(found[0]), c.prompt);
    }
    EXPECT_EQ(sent, std::vector<std::string>{"y^M"});
    for (const std::string& command : commands) EXPECT_EQ(command.find("rm"), std::string::npos) << command;
  }
}

TEST_F(LearnRecorderTest, StartFileCreatesTheScriptOrLearnsNothing) {
  LearnStartFile(dir_.File("missing/dir.cmd").c_str());
  EXPECT_FALSE(LearnActive());
  LearnStartFile(path_.c_str());
  ASSERT_TRUE(LearnActive());
  EXPECT_EQ(ReadFileBytes(path_).substr(0, kHeaderStart.size()), kHeaderStart);
  // A second start (another entry marked to be learned) finishes the first
  // file before the new one begins.
  std::string second = dir_.File("second.cmd");
  LearnStartFile(second.c_str());
  EXPECT_TRUE(LearnActive());
  EXPECT_EQ(Steps(), "    Exit\n");
  LearnStop();
  EXPECT_EQ(ReadFileBytes(second).substr(ReadFileBytes(second).size() - 9), "    Exit\n");
}

// The display thread adds received characters while the command thread
// types and ends steps: every step is written whole, and its prompt holds
// only received characters, never more than 21.
TEST_F(LearnRecorderTest, ReceivedAndTypedFromTwoThreads) {
  Start();
  std::thread display([] {
    for (int i = 0; i < 20000; ++i) LearnRecordReceived('r');
  });
  for (int i = 0; i < 300; ++i) Type("k\r");
  display.join();
  LearnStop();
  std::string steps = Steps();
  int sends = 0;
  size_t at = 0;
  while ((at = steps.find("SendKR(\"k^M\");", at)) != std::string::npos) ++sends, ++at;
  EXPECT_EQ(sends, 300);
  for (at = steps.find("FindKR(\""); at != std::string::npos; at = steps.find("FindKR(\"", at)) {
    at += 7;
    std::string prompt = ReadRexxString(steps, at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(prompt.size(), 21u);
    EXPECT_EQ(prompt.find_first_not_of('r'), std::string::npos) << prompt;
  }
}

class LearnCommandTest : public WidgetTest {
 protected:
  void TearDown() override {
    if (LearnActive()) LearnStop();
    WidgetTest::TearDown();
  }
  TempDir dir_;
};

TEST_F(LearnCommandTest, AsksUntilTheFileCanBeCreatedThenStops) {
  ScopedChdir cd(dir_.path());
  WriteFileBytes("KR.MHF", "LEARN SCRIPT=Alt-L\n");
  CONFIG_SET_TEXT(gConfig.Options.MacroFile, "KR.MAC");
  gCommands.helpKeyLearn.clear();

  // Escape gives up without a file.
  Push({keys::Esc});
  LearnCommand();
  EXPECT_FALSE(LearnActive());

  // A name in a directory that does not exist is asked again, with the name
  // as typed to correct it.
  WidgetTest::Type("nodir/s.cmd");
  Push({keys::Enter, keys::Home});
  for (int i = 0; i < 6; ++i) Push({keys::Del});
  Push({keys::Enter});
  StartRecording();
  LearnCommand();
  ASSERT_TRUE(LearnActive());
  EXPECT_EQ(gCommands.helpKeyLearn, "Alt-L");
  EXPECT_FALSE(FirstSeen("Type the full script file name to learn").empty());
  EXPECT_FALSE(FirstSeen("Script to learn").empty());
  std::string learned = ReadFileBytes("s.cmd");
  EXPECT_EQ(learned.substr(0, kHeaderStart.size()), kHeaderStart);

  // The command while learning stops it.
  LearnCommand();
  EXPECT_FALSE(LearnActive());
  learned = ReadFileBytes("s.cmd");
  EXPECT_EQ(learned.substr(learned.size() - 9), "    Exit\n");
}

}  // namespace
