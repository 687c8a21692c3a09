#include "support/peer_program.h"

#include <fcntl.h>
#include <unistd.h>

pid_t SpawnOnLine(int fd, const std::string& cwd, const std::vector<std::string>& args) {
  // The argument vector is built before the fork: the child only calls
  // what is safe between fork and exec.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  dup2(fd, 0);
  dup2(fd, 1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  execv(argv[0], argv.data());
  _exit(127);
}
