// Routes the line builder's output to the installed capture sink.
#include "capture/capture_output.h"

#include <atomic>

namespace {
std::atomic<const CaptureSink*> gSink{nullptr};
}

void CaptureSetSink(const CaptureSink* sink) { gSink.store(sink); }

void CaptureOutputText(const char* text) {
  const CaptureSink* s = gSink.load();
  if (s && s->text) s->text(text);
}

void CaptureOutputLineEnd() {
  const CaptureSink* s = gSink.load();
  if (s && s->lineEnd) s->lineEnd();
}
