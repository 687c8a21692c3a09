// Fuzz target: received bytes through the 0+ Avatar emulation.
#include "emulation/avatar.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUpScreen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReceive(4, AvatarResetState, data, size);
  return 0;
}
