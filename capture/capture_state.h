// The capture file, the printer, the usage log and the screen dump: the
// outputs that record what passes through the terminal outside the screen.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

// The switches are atomic: the status thread shows them while the thread
// that writes an output may turn it off when a write fails.
struct CaptureState {
  std::atomic<bool> captureOn{false};
  FILE* captureFile = nullptr;
  std::atomic<bool> printerOn{false};
  FILE* printer = nullptr;  // a pipe to the printer command
  std::atomic<bool> logOpen{false};
  FILE* logFile = nullptr;
  int ansiForeground = 7, ansiBackground = 0;  // last "SEND ANSI" choice
  std::string lastError;                       // why an output stopped by itself
  // What the terminal area is still to be told of an output that stopped
  // while the line builder handed it a line; the display thread shows it
  // once the emulation has returned (CaptureTakeNotice).
  std::string notice;
  // The line's character set is UTF-8: the capture file gets the text as
  // UTF-8 again, as it was received (the printer keeps code page 437).
  bool lineUtf8 = false;
};

extern CaptureState gCaptureState;

// Writes text unchanged to the capture file and the printer while they are on.
// A write that fails stops that output and leaves a notice for the terminal.
void CaptureText(const char* text);
// The display thread says when the line's character set changes.
void CaptureSetLineUtf8(bool utf8);
// Takes the notices left since the last call ("" when none), to be shown in
// the terminal area as if received.
std::string CaptureTakeNotice();
// Starts capture into name, changes the file when capturing, or (no name)
// stops a running capture / asks for the file.
void CaptureStart(const std::string& name);
void CaptureStop();
// request < 0 toggles, 0 off, > 0 on.
void PrinterSwitch(int request);
void LogStart(bool ask);
void LogStop(int keep);
// One time-stamped line in the usage log while it is open.
void LogWrite(const char* message);
// The usage log line for a given time: "%s %s %02d %02d:%02d:%02d %4d | %s\n".
std::string LogLine(const struct tm& when, const char* message);
void ScreenDump(const std::string& name);
void SendAnsiColor();
// The sequence SendAnsiColor sends for a colour pair.
std::string AnsiColorSequence(int foreground, int background);
