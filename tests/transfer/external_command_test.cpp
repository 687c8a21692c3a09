// The command template of external protocol entries: each placeholder, the
// names of %2 quoted so that the command processor takes each as one
// argument and runs nothing, and missing values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/child_process.h"
#include "support/temp_dir.h"
#include "transfer/external_command.h"

namespace {

TEST(ExternalCommand, TemplatesExpand) {
  struct Case {
    const char* templ;
    std::vector<std::string> files;
    int handle;
    std::string want;
    bool speed;
  } cases[] = {
      {"/p/m2 -u %3 -h -s %2", {"A.ZIP", "B.ZIP"}, 5, "/p/m2 -u 5 -h -s A.ZIP B.ZIP", false},
      {"prog P%0 S%1 R %2\\", {"/down"}, 0, "prog P3 S38400 R /down\\", true},
      {"%0%1%2%3", {"x"}, 7, "338400x7", true},
      // Other '%' sequences, a '%' at the end and "%%" stay as they are.
      {"a %4 %x %% 100%", {}, 0, "a %4 %x %% 100%", false},
      {"%", {}, 0, "%", false},
      // Names with a blank, quotes, a ';' or shell words are quoted whole.
      {"sz %2", {"my file.txt"}, 0, "sz 'my file.txt'", false},
      {"sz %2", {"it's"}, 0, "sz 'it'\\''s'", false},
      {"sz %2", {"q\"uote.bin", "a;b"}, 0, "sz 'q\"uote.bin' 'a;b'", false},
      {"sz %2", {"$(rm -rf x)", "*.c"}, 0, "sz '$(rm -rf x)' '*.c'", false},
      {"sz %2", {"dir/a-b_c.d+e,f:g=h@i"}, 0, "sz dir/a-b_c.d+e,f:g=h@i", false},
      // A replacement is not scanned again.
      {"sz %2", {"%1.txt"}, 0, "sz '%1.txt'", false},
      // Missing values: no names, no line.
      {"sz %2", {}, 0, "sz ", false},
      {"kermit -l %3 -r", {}, -1, "kermit -l  -r", false},
  };
  for (const Case& c : cases) {
    ProtocolCommandValues v;
    v.port = 3;
    v.speed = 38400;
    v.files = c.files;
    v.lineHandle = c.handle;
    bool speed = !c.speed;
    EXPECT_EQ(ExpandProtocolCommand(c.templ, v, &speed), c.want) << c.templ;
    EXPECT_EQ(speed, c.speed) << c.templ;
  }
}

// Through the real command processor: a template that would run commands
// if the names were not quoted creates exactly the named files.
TEST(ExternalCommand, QuotedNamesRunNothing) {
  TempDir dir;
  ProtocolCommandValues v;
  v.files = {"a b.txt", "x;touch PWNED1", "q\"uote 'and' more", "$(touch PWNED2)", "`touch PWNED3`", "|touch PWNED4",
             "&& touch PWNED5"};
  std::string line = ExpandProtocolCommand("touch %2", v);
  ASSERT_EQ(ChildRunCommandLine(line, dir.path()), 0) << line;
  for (const std::string& name : v.files) EXPECT_EQ(access(dir.File(name).c_str(), F_OK), 0) << name;
  for (const char* bad : {"PWNED1", "PWNED2", "PWNED3", "PWNED4", "PWNED5", "b.txt"})
    EXPECT_NE(access(dir.File(bad).c_str(), F_OK), 0) << bad << " was created";
}

}  // namespace
