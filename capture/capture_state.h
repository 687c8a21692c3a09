// Whether the capture outputs are on, and the usage log's one entry point.
// The outputs themselves open and close through the capture commands.
#pragma once

struct CaptureState {
  bool captureOn = false;
  bool printerOn = false;
  bool logOpen = false;
};

extern CaptureState gCaptureState;

// Writes a time-stamped line to the usage log while it is open.
void LogWrite(const char* text);
