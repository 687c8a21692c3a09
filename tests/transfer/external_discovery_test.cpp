// Discovery of protocol programs and descriptor files: a PATH of fake
// programs and a program directory with descriptors, and the entries each
// start adds to the protocol table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "platform/file_names.h"
#include "support/temp_dir.h"
#include "transfer/external_descriptor.h"
#include "transfer/external_discovery.h"
#include "transfer/front_end.h"

namespace {

class ExternalDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    savedConfig_ = gConfig;
    std::memset(gConfig.ExternalProtocols, 0, sizeof gConfig.ExternalProtocols);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    savedOwnDir_ = OwnFilesDir();
    mkdir(bin_.c_str(), 0755);
    mkdir(own_.c_str(), 0755);
    mkdir(start_.c_str(), 0755);
    setenv("PATH", bin_.c_str(), 1);
    ProtocolProgramDirSet(own_);
    OwnFilesSetDir(start_);
  }
  void TearDown() override {
    gConfig = savedConfig_;
    setenv("PATH", savedPath_.c_str(), 1);
    ProtocolProgramDirSet("");
    OwnFilesSetDir(savedOwnDir_);
  }

  static void Program(const std::string& path, bool executable = true) {
    WriteFileBytes(path, "#!/bin/sh\nexit 0\n");
    chmod(path.c_str(), executable ? 0755 : 0644);
  }
  static int Find(const std::string& name) {
    for (int i = 0; i < kProtocolCount; ++i)
      if (CONFIG_TEXT(gConfig.ExternalProtocols[i].Name) == name) return i;
    return -1;
  }
  static ProtocolEntry& Entry(const std::string& name) {
    int i = Find(name);
    EXPECT_GE(i, 0) << name << " missing";
    return gConfig.ExternalProtocols[i < 0 ? kProtocolCount - 1 : i];
  }

  TempDir dir_;
  std::string bin_ = dir_.File("bin"), own_ = dir_.File("krterm dir"), start_ = dir_.File("start");

 private:
  Config savedConfig_;
  std::string savedPath_, savedOwnDir_;
};

TEST_F(ExternalDiscovery, LocateLooksBesideTheProgramThenItsProtocolFolderThenPath) {
  Program(bin_ + "/rz");
  Program(bin_ + "/sz", false);  // not executable: not a program
  EXPECT_EQ(LocateProtocolProgram("rz"), bin_ + "/rz");
  EXPECT_EQ(LocateProtocolProgram("sz"), "");
  EXPECT_EQ(LocateProtocolProgram("nothing"), "");
  mkdir((own_ + "/protocol").c_str(), 0755);
  Program(own_ + "/protocol/rz");
  EXPECT_EQ(LocateProtocolProgram("rz"), own_ + "/protocol/rz");
  Program(own_ + "/rz");
  EXPECT_EQ(LocateProtocolProgram("rz"), own_ + "/rz");
  EXPECT_EQ(LocateProtocolProgram(bin_ + "/rz"), bin_ + "/rz");
}

// The classic programs and this machine's programs, found in PATH and beside
// krterm, become entries after the built-ins, with working templates; a
// program directory with a blank in its name is quoted.
TEST_F(ExternalDiscovery, FoundProgramsBecomeEntries) {
  for (const char* p : {"rz", "sz", "rb", "rx", "kermit", "puma.exe", "ckermit.exe"}) Program(bin_ + "/" + p);
  Program(own_ + "/ckoker32.exe");
  // A user's entry named like a default one survives.
  CONFIG_SET_TEXT(gConfig.ExternalProtocols[0].Name, "Puma");
  CONFIG_SET_TEXT(gConfig.ExternalProtocols[0].ReceiveCommand1, "mine -r");
  gConfig.Options.AutoDownload = 1;
  ProtocolTableBuildDefaults();
  ProtocolTableBuildDefaults();  // a second start adds nothing more

  const char* names[] = {"Puma",        "Zmodem-32 batch", "Xmodem",         "Xmodem CRC",     "Xmodem-1k",
                         "Ymodem batch", "Ascii",          "CKermit",        "CKermit Prompt", "CKermit Server",
                         "Zmodem (rz/sz)", "Kermit"};
  ASSERT_EQ(ProtocolCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(CONFIG_TEXT(gConfig.ExternalProtocols[i].Name), names[i]) << i;
  EXPECT_EQ(CONFIG_TEXT(Entry("Puma").ReceiveCommand1), "mine -r");
  // rb/sb and rx/sx each lack a half: no entry.
  EXPECT_EQ(Find("Ymodem (rb/sb)"), -1);
  EXPECT_EQ(Find("Xmodem (rx/sx)"), -1);

  std::string ck = "'" + own_ + "/ckoker32.exe'";
  EXPECT_EQ(CONFIG_TEXT(Entry("CKermit").ReceiveCommand1), ck + " -l %3 -r");
  EXPECT_EQ(CONFIG_TEXT(Entry("CKermit").SendCommand1), ck + " -l %3 -s %2");
  EXPECT_EQ(CONFIG_TEXT(Entry("CKermit Server").SendCommand1), ck + " -l %3 -x");
  EXPECT_EQ(Entry("CKermit").Hotkey, 'K');
  ProtocolEntry& z = Entry("Zmodem (rz/sz)");
  EXPECT_EQ(CONFIG_TEXT(z.ReceiveCommand1), "cd %2 && " + bin_ + "/rz -E");
  EXPECT_EQ(CONFIG_TEXT(z.SendCommand1), bin_ + "/sz %2");
  EXPECT_EQ(CONFIG_TEXT(z.AutoReceive), "");
  EXPECT_EQ(z.ReceiveCommand2[0], '\0');
  ProtocolEntry& k = Entry("Kermit");
  EXPECT_EQ(CONFIG_TEXT(k.ReceiveCommand1), "cd %2 && " + bin_ + "/kermit -q -l %3 -r");
  EXPECT_EQ(CONFIG_TEXT(k.SendCommand1), bin_ + "/kermit -q -l %3 -s %2");
}

TEST_F(ExternalDiscovery, DescriptorFilesAddEntries) {
  Program(bin_ + "/myproto");
  // Beside krterm: CR LF line ends, a long name cut to the field.
  WriteFileBytes(own_ + "/MYPROTO.EXT",
                 "My protocol with a long name\r\nmyproto\r\nM\r\n7\r\n-s %2 -p %0\r\n-r %2 -b %1\r\n**MYGO\r\n");
  // A descriptor whose program is not there adds nothing.
  WriteFileBytes(own_ + "/gone.ext", "Gone\nnoprogram\nG\n0\n-s\n-r\nGO\n");
  // In the start directory, lower-case suffix, LF line ends.
  WriteFileBytes(start_ + "/other.Ext", "Other\nmyproto\nO\n0\nsend %2\nreceive\n\n");
  // Not a descriptor.
  WriteFileBytes(start_ + "/notes.txt", "Notes\nmyproto\nN\n0\n-s\n-r\n\n");
  ProtocolTableBuildDefaults();
  EXPECT_EQ(Find("Gone"), -1);
  EXPECT_EQ(Find("Notes"), -1);
  ProtocolEntry& m = Entry("My protocol with a l");
  std::string prog = bin_ + "/myproto";
  EXPECT_EQ(CONFIG_TEXT(m.SendCommand1), prog + " -s %2 -p %0");
  EXPECT_EQ(CONFIG_TEXT(m.ReceiveCommand1), prog + " -r %2 -b %1");
  EXPECT_EQ(CONFIG_TEXT(m.AutoReceive), "**MYGO");
  EXPECT_EQ(m.Hotkey, 'M');
  int prompt = m.PromptFilename;
  EXPECT_EQ(prompt, 1);
  ProtocolEntry& o = Entry("Other");
  EXPECT_EQ(CONFIG_TEXT(o.SendCommand1), prog + " send %2");
  EXPECT_EQ(CONFIG_TEXT(o.ReceiveCommand1), prog + " receive");
  EXPECT_EQ(Find("My protocol with a l"), 6);
  EXPECT_EQ(Find("Other"), 7);
}

TEST_F(ExternalDiscovery, DescriptorParsing) {
  ProtocolDescriptor d;
  EXPECT_FALSE(ParseProtocolDescriptor("", &d));
  EXPECT_FALSE(ParseProtocolDescriptor("Name only\n", &d));
  ASSERT_TRUE(ParseProtocolDescriptor("N\nprog\n", &d));  // the rest missing: empty
  EXPECT_EQ(d.hotkey, '\0');
  EXPECT_EQ(d.sendArgs, "");
  std::string longArgs(100, 'a');
  ASSERT_TRUE(ParseProtocolDescriptor("N\n" + std::string(40, 'p') + "\nk\n1\n" + longArgs + "\nr\nauto", &d));
  EXPECT_EQ(d.program.size(), 29u);
  EXPECT_EQ(d.sendArgs.size(), 79u);
  EXPECT_EQ(d.receiveArgs, "r");
  EXPECT_EQ(d.autoReceive, "auto");  // the last line may lack its end
}

// Commands that do not fit their 60-character fields would run something
// else when cut: such an entry is not added.  A full table is left alone.
TEST_F(ExternalDiscovery, EntriesThatDoNotFitAreNotAdded) {
  std::string deep = bin_ + "/" + std::string(50, 'd');
  mkdir(deep.c_str(), 0755);
  for (const char* p : {"rz", "sz"}) Program(deep + "/" + p);
  setenv("PATH", deep.c_str(), 1);
  ProtocolTableBuildDefaults();
  EXPECT_EQ(Find("Zmodem (rz/sz)"), -1);

  setenv("PATH", bin_.c_str(), 1);
  for (const char* p : {"rz", "sz"}) Program(bin_ + "/" + p);
  for (int i = 0; i < kProtocolCount; ++i)
    CONFIG_SET_TEXT(gConfig.ExternalProtocols[i].Name, ("Mine " + std::to_string(i)).c_str());
  Config before = gConfig;
  ProtocolTableBuildDefaults();
  EXPECT_EQ(std::memcmp(gConfig.ExternalProtocols, before.ExternalProtocols, sizeof before.ExternalProtocols), 0);
}

}  // namespace
