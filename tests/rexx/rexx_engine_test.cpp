// The interpreter binding: a script calls a registered function, its SAY
// lines reach the hook, a command addressed to the environment runs with its
// code in RC, the functions are gone after the run, and a halt from another
// thread stops an endless loop.
#include "rexx/rexx_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The interpreter reads its options once per process, at the first script;
// the test program sets them before any test runs, as krterm does at start.
const bool kInterpreterSetUp = (RexxSetUp(), true);

std::string Script(const TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.File(name);
  WriteFileBytes(path, text);
  return path;
}

TEST(RexxEngine, FunctionsSayAndCommandsOfOneRun) {
  TempDir dir;
  std::string path = Script(dir, "add.rex",
                            "/* */\n"
                            "parse arg word\n"
                            "say 'got' word AddKR(2, 3)\n"
                            "'hello there'\n"
                            "say 'rc' rc\n"
                            "call AddKR 1\n"
                            "return 7\n");
  std::vector<std::string> said, commands;
  int calls = 0;
  std::vector<RexxFunctionEntry> functions = {
      {"AddKR", [&calls](const std::vector<std::string>& args, std::string* result) {
         ++calls;
         if (args.size() != 2) return false;
         *result = std::to_string(std::stoi(args[0]) + std::stoi(args[1]));
         return true;
       }}};
  RexxScriptHooks hooks;
  hooks.say = [&](const std::string& line) { said.push_back(line); };
  hooks.command = [&](const std::string& command) {
    commands.push_back(command);
    return 42;
  };
  RexxRunResult run = RexxRunScript(path, "word", functions, "KRTEST", hooks);
  // The last call has one argument: an incorrect call ends the script with
  // an error, after the lines before it ran.
  // The interpreter's error message comes through the same hook.
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(said[0], "got word 5");
  EXPECT_EQ(said[1], "rc 42");
  EXPECT_NE(said.back().find("Incorrect call to routine"), std::string::npos) << said.back();
  EXPECT_EQ(commands, std::vector<std::string>{"hello there"});
  EXPECT_NE(run.startCode, 0);

  // A clean run returns its value; the function is no longer registered.
  std::string ok = Script(dir, "ok.rex", "/* */\nreturn 7\n");
  run = RexxRunScript(ok, "", {}, "KRTEST", hooks);
  EXPECT_EQ(run.startCode, 0);
  EXPECT_EQ(run.result, "7");
  EXPECT_EQ(calls, 2);
  // A function that is not there is an error of the script, not a command
  // for the shell.
  std::string gone = Script(dir, "gone.rex", "/* */\nx = AddKR(1, 2)\n");
  said.clear();
  RexxRunScript(gone, "", {}, "KRTEST", hooks);
  EXPECT_EQ(calls, 2);
  ASSERT_FALSE(said.empty());
  EXPECT_NE(said.back().find("Could not find routine \"ADDKR\""), std::string::npos) << said.back();
}

// The loop calls a function of the program, as a script waiting for a prompt
// does: the halt is taken when the call returns.
TEST(RexxEngine, HaltStopsAnEndlessLoop) {
  TempDir dir;
  std::string path = Script(dir, "loop.rex", "/* */\ndo forever\n  x = TickKR()\nend\n");
  std::vector<RexxFunctionEntry> tick = {{"TickKR", [](const std::vector<std::string>&, std::string* result) {
                                            *result = "0";
                                            return true;
                                          }}};
  std::vector<std::string> said;
  RexxScriptHooks hooks;
  hooks.say = [&](const std::string& line) { said.push_back(line); };
  // Twice: a halt that ended one script does not reach the next.
  for (int round = 0; round < 2; ++round) {
    said.clear();
    std::thread halter([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      RexxRequestHalt();
    });
    RexxRunResult run = RexxRunScript(path, "", tick, "KRTEST", hooks);
    halter.join();
    EXPECT_EQ(run.startCode, -4) << "round " << round;
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find("Program interrupted"), std::string::npos) << said.back();
  }
  // With nothing running, a halt is ignored and the next script runs whole.
  RexxRequestHalt();
  std::string ok = Script(dir, "ok.rex", "/* */\nreturn 3\n");
  EXPECT_EQ(RexxRunScript(ok, "", {}, "KRTEST", hooks).result, "3");
}

}  // namespace
