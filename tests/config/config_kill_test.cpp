// KR.CFG saved while the program is killed at random moments: the file on
// disk is always one whole record, the old one or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "config/config.h"
#include "support/temp_dir.h"

namespace {

// Two records that differ in every block.
std::string Record(int scheme, int32_t speed, const char* name) {
  ConfigSetCreationDefaults(scheme, 25);
  gConfig.Line.Speed = speed;
  std::strcpy(gConfig.ExternalProtocols[19].Name, name);
  std::memset(gConfig.Modem.Reserved, scheme, sizeof gConfig.Modem.Reserved);
  return std::string(reinterpret_cast<const char*>(&gConfig), sizeof gConfig);
}

TEST(ConfigFileKill, KilledWhileSavingLeavesTheOldOrTheNewFile) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  const std::string a = Record(1, 1200, "First"), b = Record(3, 57600, "Second");
  std::memcpy(&gConfig, a.data(), sizeof gConfig);
  ConfigSave();

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause(0, 3000);  // microseconds
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 100; ++round) {
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves the two records in turn until it is killed; it says
      // when the first save is done, so that every kill falls among saves
      // however slowly the child gets going.
      for (unsigned i = 0;; ++i) {
        std::memcpy(&gConfig, (i % 2 ? a : b).data(), sizeof gConfig);
        ConfigSave();
        if (i == 0 && write(started[1], "s", 1) != 1) _exit(3);
      }
    }
    close(started[1]);
    char mark = 0;
    ASSERT_EQ(read(started[0], &mark, 1), 1);
    close(started[0]);
    usleep(static_cast<useconds_t>(pause(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    std::string onDisk = ReadFileBytes(dir.File("KR.CFG"));
    ASSERT_TRUE(onDisk == a || onDisk == b) << "round " << round << ": " << onDisk.size() << " bytes, mixed or cut";
    (onDisk == a ? sawA : sawB)++;
  }
  // The kills fell while either record was on disk, so they met saves in
  // progress.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
}

}  // namespace
