// The Zmodem engine against the stock sz/rz programs: the engine runs on
// Port 9 over a Unix socket whose far end is the peer program's standard
// input and output.  Downloads and uploads of empty, 1 MB random and
// blank-named files, resume of a partial download, renaming of a duplicate
// and a hostile name kept inside the download directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/clock.h"
#include "port/port_driver.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"
#include "transfer/zmodem.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class ZmodemPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/sz", X_OK) != 0 || access("/usr/bin/rz", X_OK) != 0)
      GTEST_SKIP() << "sz/rz not installed at /usr/bin";
    saved_ = gConfig;
    ::mkdir(dir_.File("down").c_str(), 0700);
    ::mkdir(dir_.File("up").c_str(), 0700);
    ::mkdir(dir_.File("src").c_str(), 0700);
    peer_ = std::make_unique<SocketPeer>(dir_.File("line.sock"));
    ASSERT_TRUE(peer_->listening());
    gConfig.Line.Port = 9;
    std::snprintf(gConfig.Line.PipeName, sizeof gConfig.Line.PipeName, "%s", peer_->path().c_str());
    PortOpen(9, 38400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (!peer_) return;
    PortReaderStop();
    PortClose();
    PortFlushInput();
    peer_.reset();
    gConfig = saved_;
  }

  // Starts the peer program in `cwd` on the far end of the line.
  void StartPeer(const std::string& cwd, const std::vector<std::string>& args) {
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      int fd = peer_->client();
      dup2(fd, 0);
      dup2(fd, 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // Waits (up to a minute) for the peer program; its exit status.
  int WaitPeer() {
    int status = -1;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      SleepMs(100);
    }
    return -1;
  }

  // Runs a download of the given source files (names relative to src/).
  int Download(const std::vector<std::string>& files, bool renameDuplicates = false, int resume = kResumeOff,
               std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"/usr/bin/sz", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    StartPeer(dir_.File("src"), args);
    return ZmodemReceive(dir_.File("down"), 38400, true, false, renameDuplicates, "%f.%1e%n", resume);
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
  pid_t child_ = -1;
  Config saved_;
};

const std::string kBig = RandomBytes(1 << 20, 7);

TEST_F(ZmodemPeerTest, DownloadsABatch) {
  WriteFileBytes(dir_.File("src/empty"), "");
  WriteFileBytes(dir_.File("src/random.bin"), kBig);
  WriteFileBytes(dir_.File("src/with blank.txt"), "a name with a blank\r\n\x18\x11\x13 bytes");
  EXPECT_EQ(Download({"empty", "random.bin", "with blank.txt"}), 1);
  EXPECT_EQ(WaitPeer(), 0);
  for (const char* name : {"empty", "random.bin", "with blank.txt"})
    EXPECT_EQ(ReadFileBytes(dir_.File(std::string("down/") + name)),
              ReadFileBytes(dir_.File(std::string("src/") + name)))
        << name;
}

TEST_F(ZmodemPeerTest, ResumesAPartialDownload) {
  WriteFileBytes(dir_.File("src/random.bin"), kBig);
  // The kept part is marked, so a download from the start would show.
  std::string partial = kBig.substr(0, 300000);
  partial[0] = static_cast<char>(~partial[0]);
  WriteFileBytes(dir_.File("down/random.bin"), partial);
  EXPECT_EQ(Download({"random.bin"}, false, kResumeOn), 1);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_TRUE(ReadFileBytes(dir_.File("down/random.bin")) == partial + kBig.substr(300000));
}

TEST_F(ZmodemPeerTest, RenamesADuplicateWhenNotResuming) {
  WriteFileBytes(dir_.File("src/report.txt"), "new contents");
  WriteFileBytes(dir_.File("down/report.txt"), "old");
  WriteFileBytes(dir_.File("down/report.t1"), "older");
  EXPECT_EQ(Download({"report.txt"}, true, kResumeOff), 1);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("down/report.txt")), "old");
  EXPECT_EQ(ReadFileBytes(dir_.File("down/report.t1")), "older");
  EXPECT_EQ(ReadFileBytes(dir_.File("down/report.t2")), "new contents");
}

TEST_F(ZmodemPeerTest, SkipsACompleteFileWithoutRenaming) {
  WriteFileBytes(dir_.File("src/same.txt"), "same");
  WriteFileBytes(dir_.File("down/same.txt"), "SAME");
  EXPECT_EQ(Download({"same.txt"}, false, kResumeOn), 1);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("down/same.txt")), "SAME");
}

TEST_F(ZmodemPeerTest, HostileNameLandsInsideTheDownloadDirectory) {
  // sz -f sends the path as given: "../../etc/x" from src/a/b.
  ::mkdir(dir_.File("src/a").c_str(), 0700);
  ::mkdir(dir_.File("src/a/b").c_str(), 0700);
  ::mkdir(dir_.File("src/etc").c_str(), 0700);
  WriteFileBytes(dir_.File("src/etc/x"), "payload");
  std::vector<std::string> args = {"/usr/bin/sz", "-q", "-f", "../../etc/x"};
  StartPeer(dir_.File("src/a/b"), args);
  EXPECT_EQ(ZmodemReceive(dir_.File("down/"), 38400, true, false, false, "%f.%1e%n", kResumeOff), 1);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("down/x")), "payload");
  EXPECT_FALSE(Exists(dir_.File("etc/x")));
  EXPECT_FALSE(Exists(dir_.path() + "/../etc/x"));
}

TEST_F(ZmodemPeerTest, UploadsFilesOneCallEach) {
  WriteFileBytes(dir_.File("src/empty"), "");
  WriteFileBytes(dir_.File("src/random.bin"), kBig);
  WriteFileBytes(dir_.File("src/with blank.txt"), "blank name \x18\x18\x18\x18\x18 five cans");
  StartPeer(dir_.File("up"), {"/usr/bin/rz", "-q"});
  EXPECT_TRUE(ZmodemSendFile(dir_.File("src/empty"), false, 38400, true, false));
  EXPECT_TRUE(ZmodemSendFile(dir_.File("src/random.bin"), false, 38400, true, false));
  EXPECT_TRUE(ZmodemSendFile(dir_.File("src/with blank.txt"), true, 38400, true, false));
  EXPECT_EQ(WaitPeer(), 0);
  for (const char* name : {"empty", "random.bin", "with blank.txt"})
    EXPECT_EQ(ReadFileBytes(dir_.File(std::string("up/") + name)),
              ReadFileBytes(dir_.File(std::string("src/") + name)))
        << name;
}

TEST_F(ZmodemPeerTest, UploadOfAMissingFileFails) {
  StartPeer(dir_.File("up"), {"/usr/bin/rz", "-q"});
  EXPECT_FALSE(ZmodemSendFile(dir_.File("src/nothing"), true, 38400, true, false));
}

}  // namespace
