// The line-end conversions and pacing of the ASCII upload and the line
// breaking of the message upload.
#include "transfer/ascii_convert.h"

#include "config/config.h"

namespace {

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr uint8_t kVt = 0x0B;
constexpr uint8_t kSub = 0x1A;

}  // namespace

AsciiPacing AsciiPacingFromConfig() {
  const OptionsBlock& o = gConfig.Options;
  AsciiPacing p;
  p.charMs = o.AsciiCharPacing;
  p.lineMs = o.AsciiLinePacing;
  p.stripLf = o.AsciiStripLf != 0;
  p.stripCr = o.AsciiStripCr != 0;
  p.crToCrLf = o.AsciiCrToCrLf != 0;
  p.lfToCrLf = o.AsciiLfToCrLf != 0;
  p.expandBlankLines = o.AsciiExpandBlankLines != 0;
  return p;
}

void AsciiConvertByte(uint8_t byte, const AsciiPacing& p, bool* atLineStart, std::vector<AsciiSend>* out) {
  // The end-of-file mark of a text file is not text.
  if (byte == kSub) return;
  if ((byte == kLf && p.stripLf) || (byte == kCr && p.stripCr)) return;
  if (byte != kCr && byte != kLf) {
    out->push_back({byte, p.charMs});
    *atLineStart = false;
    return;
  }
  // A line end.  Many remote editors drop an empty line, so an empty line
  // can go out holding a blank.
  if (*atLineStart && p.expandBlankLines) out->push_back({' ', p.charMs});
  if ((byte == kCr && p.crToCrLf) || (byte == kLf && p.lfToCrLf)) {
    out->push_back({kCr, p.lineMs});
    out->push_back({kLf, p.lineMs});
  } else {
    out->push_back({byte, p.lineMs});
  }
  *atLineStart = true;
}

void MessageConvertByte(uint8_t byte, int* column, std::vector<AsciiSend>* out) {
  ++*column;
  if (*column >= kMessageBreakColumn && byte != kCr && byte != kVt) {
    out->push_back({'-', 0});
    out->push_back({kCr, 0});
    *column = 0;
  }
  if (byte == kCr) {
    // Message editors take a line holding nothing as the end of the
    // message: a short line gets a blank in front of its end.
    if (*column <= 2) out->push_back({' ', 0});
    *column = 0;
  }
  if (byte != kVt) out->push_back({byte, kMessageByteMs});
}
