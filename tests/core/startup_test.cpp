// Command-line arguments of the start-up.
#include <gtest/gtest.h>

#include "core/startup.h"
#include "core/terminal.h"

namespace {

// Each case holds the arguments after the program name and the script name expected afterwards,
// where an empty name means no script.
struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  std::string script;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class StartupArguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(StartupArguments, ScriptName) {
  std::vector<std::string> args = GetParam().args;
  // argv[0] is the program name, so the parser's arguments start at index 1 as in a real start-up.
  args.insert(args.begin(), "krterm");
  std::vector<char*> argv;
  // The pointers refer to the strings in args, so args must not change size until the parse is
  // done.
  for (std::string& a : args) argv.push_back(a.data());
  gTerminal.startupScript.clear();
  StartupParseArguments(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(gTerminal.startupScript, GetParam().script);
}

// /S takes the name joined to it or as the next argument, in either case, and a 100-character name
// is cut to 80.
INSTANTIATE_TEST_SUITE_P(Cases, StartupArguments,
                         ::testing::Values(ArgsCase{"Joined", {"/Slogin.cmd"}, "login.cmd"},
                                           ArgsCase{"LowerCase", {"/sbbs"}, "bbs"},
                                           ArgsCase{"Separate", {"/S", "dial"}, "dial"},
                                           ArgsCase{"NoFifoIsNoScript", {"nofifo"}, ""},
                                           ArgsCase{"NoArguments", {}, ""},
                                           ArgsCase{"LongNameCut", {"/S" + std::string(100, 'x')}, std::string(80, 'x')}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
