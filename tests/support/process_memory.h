// This process's resident memory as the kernel counts it, for the memory
// benchmarks and the soak run.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

struct ProcessMemory {
  double rssMb = 0;  // VmRSS
  double hwmMb = 0;  // VmHWM, the peak since start (or since clear_refs 5)
};

inline ProcessMemory ReadProcessMemory() {
  ProcessMemory m;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rssMb = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) m.hwmMb = std::atof(line.c_str() + 6) / 1024.0;
  }
  return m;
}
