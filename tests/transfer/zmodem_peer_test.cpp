// The Zmodem engine against the stock sz/rz programs and against itself: the
// engine runs on Port 9 over a Unix socket whose far end is the peer
// program's standard input and output, directly or through a relay that
// spoils bytes or cuts the line.  Downloads and uploads of empty, 1 MB random
// and blank-named files, resume of a partial download, renaming of a
// duplicate, a hostile name kept inside the download directory, a line cut
// halfway and a line that flips or drops bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "platform/clock.h"
#include "port/port_driver.h"
#include "support/peer_program.h"
#include "support/socket_peer.h"
#include "support/spoiling_relay.h"
#include "support/temp_dir.h"
#include "transfer/memory_link.h"
#include "transfer/port_link.h"
#include "transfer/progress_events.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_frames.h"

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

// The front end's events, with the status lines kept for the test.
class WatchedEvents : public ProgressEvents {
 public:
  void Status(const std::string& text) override {
    statuses.push_back(text);
    ProgressEvents::Status(text);
  }
  std::vector<std::string> statuses;
};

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
    relay_.reset();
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

  // Starts the peer program in `cwd` on the far end of the line, or behind a
  // relay that spoils one byte in `every` or cuts the line after `cutAfter`.
  void StartPeer(const std::string& cwd, const std::vector<std::string>& args, unsigned every = 0,
                 long cutAfter = 0) {
    int fd = peer_->client();
    int pair[2] = {-1, -1};
    if (every || cutAfter) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
      fd = pair[1];
    }
    child_ = SpawnOnLine(fd, cwd, args);
    ASSERT_GE(child_, 0);
    if (pair[0] >= 0) {
      ::close(pair[1]);
      relay_ = std::make_unique<SpoilingRelay>(peer_->client(), pair[0], every, cutAfter, 50000 + every);
    }
  }

  // Dials the line again after the far side hung up.
  void Reconnect() {
    relay_.reset();
    PortReaderStop();
    PortClose();
    PortFlushInput();
    PortOpen(9, 38400, 0, 8, 1);
    ASSERT_TRUE(peer_->Accept());
    PortReaderStart();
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

  // The engines over Port 9.  Watched, the transfer runs as from the front
  // end: the events are the progress window's and the watchdog looks at the
  // keyboard and the carrier, so a line that drops cancels the transfer.
  // Otherwise nobody watches.  Each Watch starts a transfer's watchdog
  // afresh, as the front end does.
  TransferResult Receive(const std::string& dir, bool renameDuplicates = false, int resume = kResumeOff) {
    PortLink link(events_.get());
    return ZmodemReceive(link, dir, 38400, true, false, renameDuplicates, "%f.%1e%n", resume);
  }
  TransferResult Send(const std::string& path, bool lastFile) {
    PortLink link(events_.get());
    return ZmodemSendFile(link, path, lastFile, 38400, true, false);
  }
  void Watch() {
    gConfig.Options.IgnoreCarrier = 0;
    events_ = std::make_unique<WatchedEvents>();
  }

  // Runs a download of the given source files (names relative to src/).
  TransferResult Download(const std::vector<std::string>& files, bool renameDuplicates = false,
                          int resume = kResumeOff, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"/usr/bin/sz", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    StartPeer(dir_.File("src"), args);
    return Receive(dir_.File("down"), renameDuplicates, resume);
  }

  TempDir dir_;
  std::unique_ptr<SocketPeer> peer_;
  std::unique_ptr<SpoilingRelay> relay_;
  pid_t child_ = -1;
  Config saved_;
  std::unique_ptr<WatchedEvents> events_;
};

const std::string kBig = RandomBytes(1 << 20, 7);

TEST_F(ZmodemPeerTest, DownloadsABatch) {
  WriteFileBytes(dir_.File("src/empty"), "");
  WriteFileBytes(dir_.File("src/random.bin"), kBig);
  WriteFileBytes(dir_.File("src/with blank.txt"), "a name with a blank\r\n\x18\x11\x13 bytes");
  EXPECT_EQ(Download({"empty", "random.bin", "with blank.txt"}), TransferResult::Complete);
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
  EXPECT_EQ(Download({"random.bin"}, false, kResumeOn), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_TRUE(ReadFileBytes(dir_.File("down/random.bin")) == partial + kBig.substr(300000));
}

TEST_F(ZmodemPeerTest, RenamesADuplicateWhenNotResuming) {
  WriteFileBytes(dir_.File("src/report.txt"), "new contents");
  WriteFileBytes(dir_.File("down/report.txt"), "old");
  WriteFileBytes(dir_.File("down/report.t1"), "older");
  EXPECT_EQ(Download({"report.txt"}, true, kResumeOff), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("down/report.txt")), "old");
  EXPECT_EQ(ReadFileBytes(dir_.File("down/report.t1")), "older");
  EXPECT_EQ(ReadFileBytes(dir_.File("down/report.t2")), "new contents");
}

TEST_F(ZmodemPeerTest, SkipsACompleteFileWithoutRenaming) {
  WriteFileBytes(dir_.File("src/same.txt"), "same");
  WriteFileBytes(dir_.File("down/same.txt"), "SAME");
  EXPECT_EQ(Download({"same.txt"}, false, kResumeOn), TransferResult::Complete);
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
  EXPECT_EQ(Receive(dir_.File("down/")), TransferResult::Complete);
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
  EXPECT_EQ(Send(dir_.File("src/empty"), false), TransferResult::Complete);
  EXPECT_EQ(Send(dir_.File("src/random.bin"), false), TransferResult::Complete);
  EXPECT_EQ(Send(dir_.File("src/with blank.txt"), true), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  for (const char* name : {"empty", "random.bin", "with blank.txt"})
    EXPECT_EQ(ReadFileBytes(dir_.File(std::string("up/") + name)),
              ReadFileBytes(dir_.File(std::string("src/") + name)))
        << name;
}

TEST_F(ZmodemPeerTest, UploadOfAMissingFileFails) {
  StartPeer(dir_.File("up"), {"/usr/bin/rz", "-q"});
  EXPECT_EQ(Send(dir_.File("src/nothing"), true), TransferResult::Failed);
}

bool IsPrefixOf(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

TEST_F(ZmodemPeerTest, OurSenderAndOurReceiverAgree) {
  WriteFileBytes(dir_.File("src/empty"), "");
  WriteFileBytes(dir_.File("src/random.bin"), kBig);
  WriteFileBytes(dir_.File("src/with blank.txt"), "\x18\x18\x18\x18\x18\x11\x13\x8d\x90 escaped bytes");
  const std::vector<std::string> names = {"empty", "random.bin", "with blank.txt"};

  // Our sender on the far end, our receiver here.
  StartPeer(dir_.File("src"), {KR_ZPEER_PATH, "send", "empty", "random.bin", "with blank.txt"});
  EXPECT_EQ(Receive(dir_.File("down")), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  for (const std::string& name : names)
    EXPECT_EQ(ReadFileBytes(dir_.File("down/" + name)), ReadFileBytes(dir_.File("src/" + name))) << name;

  // Our receiver on the far end, our sender here.
  Reconnect();
  StartPeer(dir_.File("src"), {KR_ZPEER_PATH, "receive", dir_.File("up")});
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(Send(dir_.File("src/" + names[i]), i + 1 == names.size()), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  for (const std::string& name : names)
    EXPECT_EQ(ReadFileBytes(dir_.File("up/" + name)), ReadFileBytes(dir_.File("src/" + name))) << name;
}

// A download cut halfway keeps its part; received again with resume off and
// renaming on, a complete copy arrives under the pattern's name; with resume
// on, the transfer continues at the kept length.
TEST_F(ZmodemPeerTest, DownloadCutHalfwayIsRenamedOrResumed) {
  const std::string big = RandomBytes(10000000, 11);
  WriteFileBytes(dir_.File("src/big.bin"), big);
  StartPeer(dir_.File("src"), {"/usr/bin/sz", "-q", "big.bin"}, 0, 5000000);
  Watch();
  EXPECT_EQ(Receive(dir_.File("down")), TransferResult::Cancelled);
  const std::vector<std::string> told = {"Carrier lost", "Cancelling transfer"};
  const std::vector<std::string>& statuses = events_->statuses;
  EXPECT_TRUE(statuses.size() >= 2 && std::vector<std::string>(statuses.end() - 2, statuses.end()) == told)
      << ::testing::PrintToString(statuses);
  events_.reset();
  WaitPeer();
  std::string partial = ReadFileBytes(dir_.File("down/big.bin"));
  EXPECT_GT(partial.size(), 1000000u);
  EXPECT_LT(partial.size(), big.size());
  EXPECT_TRUE(IsPrefixOf(partial, big));

  Reconnect();
  StartPeer(dir_.File("src"), {"/usr/bin/sz", "-q", "big.bin"});
  EXPECT_EQ(Receive(dir_.File("down"), true, kResumeOff), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_TRUE(ReadFileBytes(dir_.File("down/big.b1")) == big);
  EXPECT_TRUE(ReadFileBytes(dir_.File("down/big.bin")) == partial);

  // The kept part is marked, so a transfer from the start would show.
  partial[0] = static_cast<char>(~partial[0]);
  WriteFileBytes(dir_.File("down/big.bin"), partial);
  Reconnect();
  StartPeer(dir_.File("src"), {"/usr/bin/sz", "-q", "big.bin"});
  EXPECT_EQ(Receive(dir_.File("down"), true, kResumeOn), TransferResult::Complete);
  EXPECT_EQ(WaitPeer(), 0);
  EXPECT_TRUE(ReadFileBytes(dir_.File("down/big.bin")) == partial + big.substr(partial.size()));
}

// Over a line that flips or drops one byte in 50,000, a 10 MB transfer either
// way completes byte-identical or fails with the received part kept: never a
// corrupted success.
TEST_F(ZmodemPeerTest, SpoiledLineNeverGivesACorruptedSuccess) {
  const std::string big = RandomBytes(10000000, 13);
  WriteFileBytes(dir_.File("src/big.bin"), big);

  StartPeer(dir_.File("src"), {"/usr/bin/sz", "-q", "big.bin"}, 50000);
  Watch();
  TransferResult received = Receive(dir_.File("down"));
  long spoiledDown = relay_->spoiled();
  WaitPeer();
  std::string got = ReadFileBytes(dir_.File("down/big.bin"));
  EXPECT_GT(spoiledDown, 0);
  if (received == TransferResult::Complete)
    EXPECT_TRUE(got == big);
  else
    EXPECT_TRUE(IsPrefixOf(got, big));

  Reconnect();
  StartPeer(dir_.File("up"), {"/usr/bin/rz", "-q"}, 50000);
  Watch();
  bool sent = Send(dir_.File("src/big.bin"), true) == TransferResult::Complete;
  long spoiledUp = relay_->spoiled();
  int peerStatus = WaitPeer();
  EXPECT_GT(spoiledUp, 0);
  if (sent) {
    EXPECT_EQ(peerStatus, 0);
    EXPECT_TRUE(ReadFileBytes(dir_.File("up/big.bin")) == big);
    if (ReadFileBytes(dir_.File("up/big.bin")) != big) system(("cmp " + dir_.File("up/big.bin") + " " + dir_.File("src/big.bin") + "; cmp -l " + dir_.File("up/big.bin") + " " + dir_.File("src/big.bin") + " | wc -l; ls -l " + dir_.File("up")).c_str());
  }
  std::printf("download: %s after %ld spoiled bytes; upload: %s after %ld\n",
              received == TransferResult::Complete ? "complete" : "failed", spoiledDown, sent ? "complete" : "failed", spoiledUp);
}

// A sender that hangs up right after its ZFIN, without "OO": the batch is
// complete, so the dropped line ends the closing exchange instead of
// cancelling the transfer.
TEST_F(ZmodemPeerTest, HangUpInTheClosingExchangeKeepsTheSuccess) {
  MemoryLink wire;
  ZFramer sender(wire);
  uint8_t header[4] = {};
  sender.SendBinaryHeader(ZFILE, header);
  std::string info("a.txt\0" "3", 8);
  info.resize(1024, '\0');
  sender.SendData(reinterpret_cast<const uint8_t*>(info.data()), 1024, ZCRCW);
  sender.SendBinaryHeader(ZDATA, header);
  sender.SendData(reinterpret_cast<const uint8_t*>("abc"), 3, ZCRCE);
  ZStorePosition(header, 3);
  sender.SendBinaryHeader(ZEOF, header);
  ZStorePosition(header, 0);
  sender.SendBinaryHeader(ZFIN, header);
  // The receiver's first ZRINIT comes before the sender says anything.
  std::thread far([&] {
    peer_->Receive(1, 5000);
    peer_->Send(wire.output);
    peer_->Drain(300);
    peer_->CloseClient();
  });
  Watch();
  TransferResult result = Receive(dir_.File("down"));
  far.join();
  EXPECT_EQ(result, TransferResult::Complete);
  EXPECT_EQ(std::count(events_->statuses.begin(), events_->statuses.end(), "Carrier lost"), 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("down/a.txt")), "abc");
}


// A sender whose "OO" is lost when it flushes its line on the way out: the
// shell that takes over prints its prompt.  The receiver sends no second
// ZFIN into that shell, and the prompt waits in the receive queue for the
// terminal.
TEST_F(ZmodemPeerTest, PromptAfterTheBatchIsLeftForTheTerminal) {
  MemoryLink wire;
  ZFramer sender(wire);
  uint8_t header[4] = {};
  sender.SendBinaryHeader(ZFILE, header);
  std::string info("a.txt\0" "3", 8);
  info.resize(1024, '\0');
  sender.SendData(reinterpret_cast<const uint8_t*>(info.data()), 1024, ZCRCW);
  sender.SendBinaryHeader(ZDATA, header);
  sender.SendData(reinterpret_cast<const uint8_t*>("abc"), 3, ZCRCE);
  ZStorePosition(header, 3);
  sender.SendBinaryHeader(ZEOF, header);
  ZStorePosition(header, 0);
  sender.SendBinaryHeader(ZFIN, header);
  const std::string fin = ZHexHeaderText(ZFIN, header);
  std::string afterPrompt;
  std::thread far([&] {
    peer_->Receive(1, 5000);
    peer_->Send(wire.output);
    std::string got;
    for (int i = 0; i < 100 && got.find(fin) == std::string::npos; ++i) got += peer_->Receive(4096, 100);
    peer_->Send("PROMPT$ ");
    afterPrompt = peer_->Drain(3000);
  });
  Watch();
  TransferResult result = Receive(dir_.File("down"));
  far.join();
  EXPECT_EQ(result, TransferResult::Complete);
  EXPECT_EQ(ReadFileBytes(dir_.File("down/a.txt")), "abc");
  EXPECT_EQ(afterPrompt, "");
  EXPECT_TRUE(WaitUntil([] { return PortQueued() >= 8; }, 2000));
  uint8_t terminal[64];
  int n = PortReadBlock(terminal, sizeof terminal);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(terminal), static_cast<size_t>(n)), "PROMPT$ ");
}

}  // namespace
