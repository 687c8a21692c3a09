// Idle cost of a connected, quiet krterm: CPU time and thread wake-ups over
// ten seconds, read from /proc while the real program runs headless.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "config/config.h"
#include "keys/macro_file.h"
#include "support/socket_peer.h"
#include "support/temp_dir.h"

namespace {

// utime + stime of the whole process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Context switches of every thread: each is one wake-up of a sleeping thread
// (voluntary) or a preemption.
long Switches(pid_t pid) {
  long total = 0;
  std::string base = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(base.c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(base + "/" + e->d_name + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  closedir(d);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const char* krterm = argc > 1 ? argv[1] : KRTERM_PATH;
  int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  TempDir dir;
  SocketPeer peer(dir.File("line.sock"));
  {
    ScopedChdir cd(dir.path());
    ConfigSetCreationDefaults(0, 25);
    gConfig.Line.Port = 9;
    std::strcpy(gConfig.Line.PipeName, peer.path().c_str());
    gConfig.Modem.ModemInit[0] = '\0';
    ConfigSave();
    // A macro file made beforehand, so the start does not stop at the key-set choice.
    std::string krtermDir = std::string(krterm).substr(0, std::string(krterm).rfind('/'));
    setenv("KRTERM_DATA", krtermDir.c_str(), 1);
    MacroNewFile(0);
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    setenv("KRTERM_HEADLESS", "1", 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execl(krterm, krterm, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!peer.Accept(10000)) {
    std::fprintf(stderr, "krterm did not connect\n");
    kill(pid, SIGKILL);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up settles
  long cpu0 = CpuTicks(pid), sw0 = Switches(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  long cpu1 = CpuTicks(pid), sw1 = Switches(pid);
  double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf("idle %d s: CPU %.3f s (%.2f%% of one core), %.1f thread wake-ups per second\n", seconds,
              (cpu1 - cpu0) / ticks, 100.0 * (cpu1 - cpu0) / ticks / seconds,
              static_cast<double>(sw1 - sw0) / seconds);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::printf("krterm exit status after SIGTERM: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
