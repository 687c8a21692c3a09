// Fuzz target: received bytes through the OS2You emulation.
#include "emulation/os2you.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUpScreen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReceive(2, Os2YouResetState, data, size);
  return 0;
}
