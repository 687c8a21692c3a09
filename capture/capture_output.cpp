// Routes the line builder's output to the installed capture sink.
#include "capture/capture_output.h"

#include <atomic>

#include "capture/capture_state.h"

namespace {
// Atomic, so a sink can be installed or removed while another thread hands over lines; null sends
// text to CaptureText.
std::atomic<const CaptureSink*> gSink{nullptr};
}

void CaptureSetSink(const CaptureSink* sink) { gSink.store(sink); }

void CaptureOutputText(const char* text) {
  const CaptureSink* s = gSink.load();
  if (s) {
    // An installed sink takes the text alone; a member left null drops the text instead of falling
    // back to CaptureText.
    if (s->text) s->text(text);
    return;
  }
  CaptureText(text);
}

void CaptureOutputLineEnd() {
  const CaptureSink* s = gSink.load();
  if (s) {
    if (s->lineEnd) s->lineEnd();
    return;
  }
  CaptureText("\n");
}
