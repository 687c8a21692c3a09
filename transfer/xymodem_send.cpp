// The X/Ymodem sender: the receiver's start, the Ymodem header block, data
// blocks with their retries (or streamed when the receiver asked with 'G'),
// the EOT, the end of the batch; a receiver that answers with a Zmodem
// header gets the batch through the Zmodem sender.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "transfer/byte_link.h"
#include "transfer/cancel.h"
#include "transfer/upload_list.h"
#include "transfer/owned_file.h"
#include "transfer/xymodem.h"
#include "transfer/xymodem_block.h"
#include "transfer/xymodem_line.h"
#include "transfer/xymodem_zsender.h"

namespace {

constexpr int kOk = 0, kFail = -1, kCancel = kLinkCancelled;

class Sender {
 public:
  // Ymodem is the only batch variant and the only one that sends header blocks. Every variant
  // except XmodemChecksum starts with CRC, and Xmodem1k and Ymodem start with long blocks. For
  // example, XmodemChecksum gives batch_ false, crc_ false and kXShortBlock.
  Sender(ByteLink& link, XYVariant variant) : line_(link), framer_(link, ZUser::XYEngine) {
    batch_ = variant == XYVariant::Ymodem;
    crc_ = variant != XYVariant::XmodemChecksum;
    blockLength_ = variant == XYVariant::Xmodem1k || batch_ ? kXLongBlock : kXShortBlock;
  }

  TransferResult Run(const std::string& list);

 private:
  TransferEvents& events() { return line_.events(); }
  // The receiver's start character: kOk (possibly with Zmodem now active),
  // kFail or kCancel.
  int WaitForStart(int tenths);
  // The header step of one file (an empty name ends the batch).
  int SendHeader(const std::string& name, long size, long mtime);
  int SendData();
  int SendBlock(uint32_t number, const uint8_t* data, int length);
  int SendEot();
  // Reads one answer to a block: a byte, or kLinkTimeout, kCancel; a byte
  // that is no answer and arrived with more behind it is a burst.
  int ReadAnswer(bool* burst);

  XYLine line_;
  ZFramer framer_;
  // Engaged once a Ymodem receiver answered a start wait with ZPAD. From then on, every remaining
  // file and the end of the batch go through it instead of X/Ymodem blocks.
  std::optional<XYZmodemSender> zmodem_;
  // The start characters set crc_, streaming_ and blockLength_, and every later block uses them.
  // firstBlock_ lets a 'C' answer switch to CRC only until a block has been acknowledged.
  // firstWait_ gives the first start wait 800 tenths instead of 600.
  bool batch_, crc_, streaming_ = false, firstBlock_ = true, firstWait_ = true;
  int blockLength_;
  FilePtr file_;
  long size_ = 0;
  // data_ holds one file block padded with SUB, wire_ its encoded frame, and info_ the Ymodem
  // header, which the Zmodem path also sends as its ZFILE information.
  uint8_t data_[kXLongBlock];
  uint8_t wire_[kXLongBlock + kXBlockOverhead];
  uint8_t info_[kXLongBlock];
  int infoLength_ = 0;
};

// Bytes that are not a start character are dropped and reading goes on. A single CAN is
// remembered. A second CAN reads one more byte within 20 tenths, and only a third CAN gives kFail;
// any other byte there is consumed and the CAN state stays armed.
int Sender::WaitForStart(int tenths) {
  bool canBefore = false;
  for (;;) {
    int c = line_.Read(tenths);
    switch (c) {
      case kLinkCancelled:
        return kCancel;
      case kLinkTimeout:
        line_.Error("Timeout");
        return kFail;
      case kXNak:
        return kOk;
      case kXCrcStart:
        crc_ = true;
        return kOk;
      case kXStreamStart:
        streaming_ = true;
        crc_ = true;
        blockLength_ = kXLongBlock;
        return kOk;
      case ZPAD:
        // Only a batch sender hands over to Zmodem; Xmodem ignores the byte.
        if (!batch_) break;
        // The error count goes to the framer and back, so the count continues across both
        // protocols.
        framer_.errorCount = line_.errors;
        zmodem_.emplace(framer_);
        if (!zmodem_->Start()) {
          line_.errors = framer_.errorCount;
          return framer_.link().cancelled() || line_.Cancelled() ? kCancel : kFail;
        }
        return kOk;
      case kXCan:
        if (canBefore) {
          int next = line_.Read(20);
          if (next == kLinkCancelled) return kCancel;
          if (next == kXCan) return kFail;
        }
        canBefore = true;
        continue;
      default:
        break;
    }
    canBefore = false;
  }
}

int Sender::SendHeader(const std::string& name, long size, long mtime) {
  // The header is built even when Zmodem is active, because Run passes info_ to SendFile. An empty
  // name gives the end-of-batch header.
  infoLength_ = XYBuildHeader(name, size, mtime, 0600, info_);
  if (zmodem_) return kOk;
  int started = WaitForStart(firstWait_ ? 800 : 600);
  firstWait_ = false;
  // A ZPAD answer means Zmodem took over, so block 0 is not sent.
  if (started != kOk || zmodem_) return started;
  // Block 0 counts as a first block, so a 'C' answer to it may still turn CRC on.
  firstBlock_ = true;
  return SendBlock(0, info_, infoLength_);
}

int Sender::ReadAnswer(bool* burst) {
  *burst = false;
  // A burst needs two things: the byte had to be waited for, because nothing was buffered before
  // the read, and more input was already buffered right after it.
  bool waited = !line_.link().InputWaiting();
  int c = line_.Read(600);
  // An answer is one byte: noise that came with more behind it is a burst.
  if (waited && c >= 0 && c != kXAck && c != kXNak && c != kXCrcStart && c != kXCan &&
      line_.link().InputWaiting())
    *burst = true;
  return c;
}

int Sender::SendBlock(uint32_t number, const uint8_t* data, int length) {
  // Each of the up to 11 attempts re-encodes and resends the block. With streaming on, no answer
  // is read at all.
  for (int attempt = 0; attempt < 11; ++attempt) {
    int n = XYEncodeBlock(number, data, length, crc_, wire_);
    line_.link().Write(wire_, n);
    if (streaming_) return kOk;
    bool canSeen = false, burst = false;
    int c = ReadAnswer(&burst);
    // The inner loop re-evaluates after skipping noise. Skipping stops at the next ACK, NAK, 'C'
    // or CAN, or at a timeout or cancel. A timeout after noise is then reported as "Timeout on
    // ACK" and the block is resent.
    for (bool reading = true; reading;) {
      reading = false;
      if (c == kLinkCancelled) return kCancel;
      if (c == kXAck) {
        firstBlock_ = false;
        return kOk;
      }
      if (c == kXNak || c == kXCrcStart) {
        if (c == kXCrcStart && firstBlock_) crc_ = true;
        line_.Error("NAK on sector");
      } else if (c == kLinkTimeout) {
        line_.Error("Timeout on ACK");
      } else if (c == kXCan && canSeen) {
        line_.Error("Cancelled");
        return kFail;
      } else {
        // A first CAN, a burst or another byte: read past what follows until
        // an answer decides.
        canSeen = c == kXCan;
        if (!canSeen) line_.Error(burst ? "Got burst on ACK" : "Got error on ACK");
        c = line_.Read(600);
        while (c >= 0 && c != kXAck && c != kXNak && c != kXCrcStart && c != kXCan) c = line_.Read(600);
        reading = true;
      }
    }
    if (line_.Cancelled()) return kCancel;
  }
  line_.Error("Too many retries");
  return kFail;
}

int Sender::SendData() {
  firstBlock_ = true;
  for (;;) {
    // The receiver's request for data is awaited. NAK or a timeout proceeds with the current crc_,
    // while 'C' or 'G' forces CRC but does not turn streaming on here. Other bytes are ignored.
    int c = line_.Read(600);
    if (c == kLinkCancelled) return kCancel;
    if (c == kXNak || c == kLinkTimeout) break;
    if (c == kXCrcStart || c == kXStreamStart) {
      crc_ = true;
      break;
    }
    if (c == kXCan) {
      line_.Error("Receiver CANcelled");
      return kFail;
    }
  }
  long sent = 0;
  for (uint32_t number = 1;; ++number) {
    // Blocks go short once the end is within 896 bytes. Example with size_ 2500 and blockLength_
    // 1024: two 1024-byte blocks take sent to 2048. Since 2048+896 reaches 2500, 128-byte blocks
    // follow, and the last one holds 68 bytes and 60 SUB.
    int length = sent + 896 >= size_ ? kXShortBlock : blockLength_;
    size_t n = std::fread(data_, 1, static_cast<size_t>(length), file_.get());
    // A file that is an exact multiple of the block length ends here without a padded block.
    if (n == 0) break;
    if (n < static_cast<size_t>(length)) std::memset(data_ + n, kXSub, static_cast<size_t>(length) - n);
    int r = SendBlock(number, data_, length);
    if (r != kOk) return r;
    // Only real file bytes are counted, not the SUB padding.
    sent += static_cast<long>(n);
    events().Bytes(sent);
    if (line_.Cancelled()) return kCancel;
  }
  // A file that grew while it was sent has gone out as it was read.
  if (std::ferror(file_.get())) return kFail;
  file_.reset();
  return SendEot();
}

int Sender::SendEot() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Stale input is flushed before each EOT, so only a fresh ACK counts. Any other answer or a
    // timeout just resends the EOT, up to 10 times.
    line_.link().FlushInput();
    line_.Send(kXEot);
    int c = line_.Read(600);
    if (c == kLinkCancelled) return kCancel;
    if (c == kXAck) return kOk;
  }
  line_.Error("No ACK on EOT");
  return kFail;
}

TransferResult Sender::Run(const std::string& list) {
  std::vector<std::string> files = SplitFileList(list);
  int opened = 0, unopened = 0;
  int outcome = kOk;
  for (const std::string& path : files) {
    events().Begin(TransferDirection::Upload);
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The size is reported as -1 until the file has been opened and measured.
    events().FileStart(name, -1);
    if (line_.Cancelled()) {
      outcome = kCancel;
      break;
    }
    struct stat st;
    // Directories are skipped without counting as opened or unopened.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    file_.reset(std::fopen(path.c_str(), "rb"));
    // An unopenable file is reported and followed by a one-second pause. It does not stop the
    // batch, but it makes the final result Failed.
    if (!file_ || ::fstat(fileno(file_.get()), &st) != 0) {
      file_.reset();
      events().Status("Can't open file");
      line_.link().Pause(1000);
      ++unopened;
      continue;
    }
    size_ = static_cast<long>(st.st_size);
    events().FileStart(name, size_);
    if (line_.Cancelled()) {
      outcome = kCancel;
      break;
    }
    ++opened;
    if (batch_) {
      outcome = SendHeader(name, size_, static_cast<long>(st.st_mtime));
      if (outcome != kOk) break;
    }
    if (zmodem_) {
      // used is the length of info_ as two NUL-terminated strings. For example, name "ab" and a
      // second string of 9 characters give 2+1+9+1 = 13.
      int used = static_cast<int>(std::strlen(reinterpret_cast<char*>(info_)));
      used += 1 + static_cast<int>(std::strlen(reinterpret_cast<char*>(info_) + used + 1)) + 1;
      framer_.errorCount = line_.errors;
      int r = zmodem_->SendFile(info_, used, file_.get());
      line_.errors = framer_.errorCount;
      file_.reset();
      // A ZSKIP result leaves outcome at kOk, so the batch goes on with the next file.
      if (r == XYZmodemSender::kCancelled || framer_.link().cancelled()) outcome = kCancel;
      else if (r == XYZmodemSender::kFailed) outcome = kFail;
      if (outcome != kOk) break;
      continue;
    }
    outcome = SendData();
    file_.reset();
    if (outcome != kOk) break;
  }
  // When no file could be opened at all, the receiver gets a cancel sequence instead of an end of
  // batch.
  if (outcome == kOk && opened == 0) {
    SendCancelSequence(line_.link(), CancelSequence::General);
    events().Status("Can't open files!");
    return TransferResult::Failed;
  }
  if (outcome == kOk && zmodem_) {
    zmodem_->Finish();
  } else if (outcome == kOk && batch_) {
    // The end-of-batch header waits for a start character. A ZPAD there starts Zmodem, which then
    // needs its own Finish.
    outcome = SendHeader("", 0, 0);
    if (outcome == kOk && zmodem_) zmodem_->Finish();
  }
  if (outcome == kCancel || line_.link().cancelled()) return TransferResult::Cancelled;
  if (outcome != kOk) {
    SendCancelSequence(line_.link(), CancelSequence::General);
    return TransferResult::Failed;
  }
  return unopened > 0 ? TransferResult::Failed : TransferResult::Complete;
}

}  // namespace

// Creating the Sender with make_unique keeps its three block-sized buffers off the caller's stack.
TransferResult XYSend(ByteLink& link, XYVariant variant, const std::string& list) {
  auto sender = std::make_unique<Sender>(link, variant);
  return sender->Run(list);
}
