// Fuzz target: received bytes through the ANSI emulation.
#include "emulation/ansi.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUpScreen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReceive(1, AnsiResetState, data, size);
  return 0;
}
