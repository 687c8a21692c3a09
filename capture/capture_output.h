// The one door from the line builder to the capture file and the printer:
// finished lines (trailing spaces removed) and line ends go through here.
#pragma once

// A finished line's text, without a line end.
void CaptureOutputText(const char* text);
// The line end that follows a line ended by a line feed.
void CaptureOutputLineEnd();

// Text goes to the capture file and printer (CaptureText) unless a sink is
// installed in their place (tests); null goes back to them.
struct CaptureSink {
  void (*text)(const char* text);
  void (*lineEnd)();
};
void CaptureSetSink(const CaptureSink* sink);
