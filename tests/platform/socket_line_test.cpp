// Unix-socket listener and client: file modes, stale sockets, and how a
// closed peer shows up in reads: its last bytes first, then the end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/line_io.h"
#include "platform/socket_line.h"
#include "support/line_peer.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(SocketLine, ListenCreatesPrivateDirectoryAndSocket) {
  TempDir dir;
  std::string path = dir.path() + "/a/b/line.sock";
  int listener = SocketListen(path.c_str(), 1);
  ASSERT_GE(listener, 0);
  EXPECT_EQ(ModeOf(dir.path() + "/a"), 0700u);
  EXPECT_EQ(ModeOf(dir.path() + "/a/b"), 0700u);
  EXPECT_EQ(ModeOf(path), 0600u);

  // A second listener on a live socket is refused; after the first goes
  // away its file is stale and is replaced.
  EXPECT_LT(SocketListen(path.c_str(), 1), 0);
  LineClose(listener);
  listener = SocketListen(path.c_str(), 1);
  EXPECT_GE(listener, 0);
  int client = SocketConnect(path.c_str());
  EXPECT_GE(client, 0);
  LineClose(client);
  LineClose(listener);

  EXPECT_LT(SocketConnect((dir.path() + "/missing.sock").c_str()), 0);
  EXPECT_LT(SocketConnect(std::string(200, 'x').c_str()), 0);  // too long for an address
}

TEST(SocketLine, ReadGivesDataBeforeTheEndOfStream) {
  TempDir dir;
  SocketPeer peer(dir.path() + "/line.sock");
  int client = SocketConnect(peer.path().c_str());
  ASSERT_GE(client, 0);
  ASSERT_TRUE(peer.Accept());

  uint8_t buffer[8];
  EXPECT_EQ(LineRead(client, buffer, sizeof buffer), 0);  // nothing yet

  WriteAll(peer.client(), "xyz");
  peer.CloseClient();
  ASSERT_TRUE(LineWait(client, -1, 5000).readable);
  EXPECT_EQ(LineRead(client, buffer, sizeof buffer), 3);
  EXPECT_EQ(LineRead(client, buffer, sizeof buffer), -1);
  // Writing to a closed peer fails instead of raising SIGPIPE.
  const uint8_t byte = 'a';
  EXPECT_FALSE(LineWrite(client, &byte, 1, nullptr) && LineWrite(client, &byte, 1, nullptr));
  LineClose(client);
}

}  // namespace
