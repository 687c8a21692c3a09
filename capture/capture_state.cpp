// State of the capture outputs and the usage log.
#include "capture/capture_state.h"

CaptureState gCaptureState;

void LogWrite(const char* text) {
  // Nothing is written while the usage log is closed.
  if (!gCaptureState.logOpen || !text) return;
}
