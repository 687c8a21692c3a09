// kr_zpeer: the Zmodem engine on its standard input and output, so a test
// can put our own sender or receiver on the far end of a line.
//
//   kr_zpeer send FILE...   sends the files as one batch
//   kr_zpeer receive DIR    receives a batch into DIR
//
// Exits 0 when the transfer ended normally, 1 when it failed, 2 on bad use.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/line_io.h"
#include "transfer/byte_link.h"
#include "transfer/zmodem.h"

namespace {

// The byte link over descriptors 0 (in) and 1 (out), with a read buffer.
// Nobody watches: the transfer reports nowhere and runs to its end.
class StdioLink : public ByteLink {
 public:
  int ReadMore(int tenths) override {
    if (next_ == end_ && !Fill(tenths * 100)) return kLinkTimeout;
    return buffer_[next_++];
  }
  void Write(const uint8_t* data, int length) override {
    // A line that is gone shows as time-outs on the next reads.
    LineWrite(1, data, static_cast<size_t>(length), nullptr);
  }
  void Pause(int ms) override { ::usleep(static_cast<useconds_t>(ms) * 1000); }
  bool MoreWaiting() override { return next_ < end_ || Fill(0); }
  void FlushInput() override {
    next_ = end_ = 0;
    while (Fill(0)) next_ = end_ = 0;
  }
  void FlushOutput() override {}

 private:
  bool Fill(int timeoutMs) {
    LineWaitResult ready = LineWait(0, -1, timeoutMs);
    int n = ready.readable || ready.hangUp ? LineRead(0, buffer_, sizeof buffer_) : 0;
    if (n < 0) {
      // End of the line: nothing more will come, so wait out the time-out
      // the caller asked for instead of spinning.
      if (timeoutMs > 0) ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
      return false;
    }
    next_ = 0;
    end_ = static_cast<size_t>(n);
    return n > 0;
  }
  uint8_t buffer_[16384];
  size_t next_ = 0, end_ = 0;
};

int Usage() {
  std::fprintf(stderr, "usage: kr_zpeer send FILE... | kr_zpeer receive DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  StdioLink link;
  constexpr int32_t kSpeed = 38400;
  if (std::strcmp(argv[1], "send") == 0) {
    for (int i = 2; i < argc; ++i)
      if (ZmodemSendFile(link, argv[i], i + 1 == argc, kSpeed, true, false) != TransferResult::Complete) return 1;
    return 0;
  }
  if (std::strcmp(argv[1], "receive") == 0 && argc == 3)
    return ZmodemReceive(link, argv[2], kSpeed, true, false, false, "%f.%1e%n", kResumeOff) == TransferResult::Complete
               ? 0
               : 1;
  return Usage();
}
