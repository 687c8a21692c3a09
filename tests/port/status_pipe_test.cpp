// The transfer status socket: one client at a time, records in their exact
// layout, a client's departure noticed, nothing written without a client.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/socket_line.h"
#include "port/status_pipe.h"
#include "support/line_peer.h"

namespace {

int Connect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class StatusPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StatusPipeOpen(dir_.path() + "/krxfer.sock")); }
  void TearDown() override { StatusPipeClose(); }
  TempDir dir_;
};

TEST_F(StatusPipeTest, RecordsReachTheClientWhole) {
  struct stat st;
  ASSERT_EQ(stat((dir_.path() + "/krxfer.sock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  StatusPipeNumber('B', 1);  // no client yet: nothing is written or kept
  int client = Connect(dir_.path() + "/krxfer.sock");
  ASSERT_GE(client, 0);
  StatusPipeServeOnce(1000);
  ASSERT_TRUE(gStatusPipe.connected);

  StatusPipeText('F', "file.zip");
  StatusPipeNumber('S', 0x01020304);
  StatusPipeTime(3, 7);
  StatusPipeReset();
  StatusPipeNumber('S', 5);
  std::string expected = "F" + std::string("file.zip") + std::string(73, '\0');
  expected += std::string("S\x04\x03\x02\x01", 5);
  expected += std::string("T\x03\0\0\0\x07\0\0\0", 9);
  expected += "R";
  expected += std::string("S\x05\0\0\0", 5);
  EXPECT_EQ(ReadCount(client, expected.size()), expected);

  // The client leaves: noticed at the next pass, and a new one is taken.
  close(client);
  StatusPipeServeOnce(10);
  EXPECT_FALSE(gStatusPipe.connected);
  int second = Connect(dir_.path() + "/krxfer.sock");
  ASSERT_GE(second, 0);
  StatusPipeServeOnce(1000);
  EXPECT_TRUE(gStatusPipe.connected);
  StatusPipeText('E', std::string(100, 'x'));  // cut to 80 characters
  std::string record = ReadCount(second, 82);
  EXPECT_EQ(record, "E" + std::string(80, 'x') + std::string(1, '\0'));
  close(second);
}

// Two copies of the program on one path: the second says the path is in use
// and, when it ends, leaves the first one's socket alone; a program whose
// file was replaced meanwhile removes nothing either.
TEST(StatusPipeShared, OnlyTheOwnSocketFileIsRemoved) {
  TempDir dir;
  std::string path = dir.path() + "/krxfer.sock";
  int first = SocketListen(path.c_str(), 1);
  ASSERT_GE(first, 0);
  EXPECT_FALSE(StatusPipeOpen(path));
  EXPECT_TRUE(gStatusPipe.inUse);
  StatusPipeClose();
  int client = Connect(path);
  EXPECT_GE(client, 0) << "the first program's socket was removed";
  if (client >= 0) close(client);
  close(first);

  ASSERT_TRUE(StatusPipeOpen(path));  // the first one's file is stale now
  EXPECT_FALSE(gStatusPipe.inUse);
  unlink(path.c_str());
  int other = SocketListen(path.c_str(), 1);
  ASSERT_GE(other, 0);
  StatusPipeClose();
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << "another program's socket was removed";
  close(other);

  ASSERT_TRUE(StatusPipeOpen(path));
  StatusPipeClose();
  EXPECT_NE(lstat(path.c_str(), &st), 0);  // its own file goes
}

// The exit stops the server through the thread that serves: StatusPipeStop
// returns once that thread has closed the socket (a connected client sees
// the end) and removed its file, whether it waited for a client or served
// one.  Asked before anything serves, it closes the socket itself and a
// server started later returns without serving.
TEST(StatusPipeServer, StopsThroughTheServingThread) {
  TempDir dir;
  std::string path = dir.path() + "/krxfer.sock";
  struct stat st;
  for (bool withClient : {false, true}) {
    SCOPED_TRACE(withClient ? "serving a client" : "waiting for a client");
    ASSERT_TRUE(StatusPipeOpen(path));
    std::thread server(StatusPipeServeUntilStopped);
    int client = -1;
    if (withClient) {
      client = Connect(path);
      ASSERT_GE(client, 0);
      for (int i = 0; i < 1000 && !gStatusPipe.connected; ++i) usleep(5000);
      EXPECT_TRUE(gStatusPipe.connected);
    }
    StatusPipeStop();
    EXPECT_FALSE(gStatusPipe.connected);
    EXPECT_NE(lstat(path.c_str(), &st), 0) << "the socket file was left";
    server.join();
    if (client >= 0) {
      char byte;
      EXPECT_EQ(read(client, &byte, 1), 0) << "the client was not let go";
      close(client);
    }
  }

  ASSERT_TRUE(StatusPipeOpen(path));
  StatusPipeStop();
  EXPECT_NE(lstat(path.c_str(), &st), 0);
  std::thread late(StatusPipeServeUntilStopped);
  late.join();
  EXPECT_NE(lstat(path.c_str(), &st), 0) << "a server started after the stop opened the socket again";
}

}  // namespace
