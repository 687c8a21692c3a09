// The X/Ymodem engine's Zmodem sender: handshake, ZFILE, the data frames
// with ZCRCW windows, resynchronisation on ZRPOS, ZEOF and ZFIN.
#include "transfer/xymodem_zsender.h"

#include <algorithm>
#include <cstring>

#include "transfer/cancel.h"

namespace {

// The speed figure the block length is chosen from: 1,024 bytes.
constexpr long kSpeedFigure = 38400;
// Sent in ZSINIT: Ctrl-C, then the mark that asks for a pause.
const uint8_t kAttention[] = {0x03, 0xDE, 0x00};

}  // namespace

XYZmodemSender::XYZmodemSender(ZFramer& framer) : f_(framer) {
  // Headers wait 600 tenths. Outgoing frames use CRC-16.
  f_.timeout = 600;
  f_.garbageBudget = 38400;
  f_.crc32 = false;
}

int XYZmodemSender::ReadHeader(uint8_t header[4]) {
  int type = f_.ReadHeader(header);
  if (type == kZError || type == kZTimeout || type == ZNAK || type == ZCAN) f_.CountError(ZFrameName(type));
  // Whatever the header read leaves in crc32 is cleared, so every frame this sender writes uses
  // CRC-16.
  f_.crc32 = false;
  return f_.link().cancelled() ? kZCancelled : type;
}

bool XYZmodemSender::Start() {
  uint8_t header[4];
  // Up to 10 headers are read, answering each, until a ZRINIT arrives.
  for (int i = 0; i < 10; ++i) {
    switch (ReadHeader(header)) {
      case ZRINIT:
        receiverFlags_ = header[ZF0];
        f_.SetControlEscape(receiverFlags_ & ESCCTL);
        // The receiver's buffer size is little-endian. For example, ZP0 0 and ZP1 4 give 1024.
        // Zero turns off both the window limit and the cap on the block length in SendData.
        receiverBuffer_ = header[ZP0] + 256 * header[ZP1];
        return SendInit();
      case ZCHALLENGE:
        f_.SendHexAt(ZACK, f_.receivedPosition);
        break;
      case ZCOMMAND:
        f_.SendHexAt(ZRQINIT);
        break;
      case ZRQINIT:
        // A ZRQINIT whose ZF0 is 0x12 gets no reply; any other value gets a ZNAK.
        if (header[ZF0] != 0x12) f_.SendHexAt(ZNAK);
        break;
      case ZCAN:
      case kZTimeout:
      case kZCancelled:
        return false;
      default:
        f_.SendHexAt(ZNAK);
        break;
    }
  }
  return false;
}

bool XYZmodemSender::SendInit() {
  uint8_t header[4];
  for (int tries = 0; tries < 20; ++tries) {
    uint8_t init[4] = {0, 0, 0, 0};
    // When control characters must be escaped, ZSINIT goes as a hex header with that flag in ZF0.
    // The attention string, including its final zero, follows as a ZCRCW subpacket. Only ZACK
    // succeeds, and any other reply resends, up to 20 times.
    if (f_.controlEscape()) {
      init[ZF0] = 0x40;  // TESCCTL
      f_.SendHexHeader(ZSINIT, init);
    } else {
      f_.SendBinaryHeader(ZSINIT, init);
    }
    f_.SendData(kAttention, sizeof kAttention, ZCRCW);
    int type = ReadHeader(header);
    if (type == ZACK) return true;
    if (type == ZCAN || type == kZCancelled) return false;
  }
  return false;
}

bool XYZmodemSender::Seek(long position) {
  return std::fseek(file_, position, SEEK_SET) == 0;
}

int XYZmodemSender::SendFile(const uint8_t* info, int length, std::FILE* file) {
  file_ = file;
  // The buffered block is forgotten, so a block from the previous file cannot be reused.
  bufferedFrom_ = -1;
  reuse_ = false;
  uint8_t header[4];
  for (;;) {
    uint8_t zero[4] = {0, 0, 0, 0};
    f_.SendBinaryHeader(ZFILE, zero);
    f_.SendData(info, length, ZCRCW);
    bool again = false;
    while (!again) {
      int type = ReadHeader(header);
      switch (type) {
        case ZRINIT: {
          // An old ZRINIT: what follows decides, a new header or silence.
          int c;
          // The receiver's headers are scanned, waiting up to 50 tenths per byte, for the next
          // ZPAD. If one comes, its header is read without resending ZFILE; silence resends ZFILE.
          do c = f_.link().ReadByte(50);
          while (c >= 0 && c != ZPAD);
          if (c == kLinkCancelled || f_.link().cancelled()) return kCancelled;
          if (c != ZPAD) again = true;
          break;
        }
        case ZSKIP:
          return ZSKIP;
        case ZRPOS:
          txPosition_ = static_cast<long>(f_.receivedPosition);
          // Setting lastSync_ one below the start keeps the first subpacket from being forced to
          // ZCRCW.
          lastSync_ = txPosition_ - 1;
          if (!Seek(txPosition_)) return kFailed;
          reuse_ = false;
          return SendData();
        case ZCAN:
        case ZABORT:
        case ZFIN:
        case kZTimeout:
          return kFailed;
        case kZCancelled:
          return kCancelled;
        default:
          // Unknown headers resend ZFILE and its information.
          again = true;
          break;
      }
    }
  }
}

int XYZmodemSender::SendData() {
  // 1,024 bytes from the speed figure, never more than the receiver holds.
  blockLength_ = kSpeedFigure > 2400 ? 1024 : kSpeedFigure > 1200 ? 512 : 256;
  if (receiverBuffer_ > 0 && blockLength_ > receiverBuffer_) blockLength_ = receiverBuffer_;
  lastAcked_ = 0;
  garbage_ = 0;
  repeatedSyncs_ = 0;
  TransferEvents& events = f_.link().events();
  for (;;) {
    // The window restarts with each ZDATA frame and shrinks by each subpacket. With a 10240-byte
    // buffer and 1024-byte blocks, the tenth subpacket ends with ZCRCW.
    long window = receiverBuffer_;
    f_.SendBinaryAt(ZDATA, static_cast<uint32_t>(txPosition_));
    bool windowEnded = false;
    while (!windowEnded) {
      int n;
      // After a ZRPOS to the buffered position, the block is resent from memory. Any other pending
      // resync position is seeked to before reading.
      if (reuse_ && bufferedFrom_ == txPosition_) {
        n = bufferedLength_;
      } else {
        if (reuse_ && !Seek(txPosition_)) return kFailed;
        n = static_cast<int>(std::fread(block_, 1, static_cast<size_t>(blockLength_), file_));
        if (std::ferror(file_)) return kFailed;
        bufferedFrom_ = txPosition_;
        bufferedLength_ = n;
      }
      reuse_ = false;
      uint8_t end = ZCRCG;
      // A short read marks the end. A file of exactly 2048 bytes with 1024-byte blocks sends two
      // full subpackets, then an empty ZCRCE.
      bool endOfFile = n < blockLength_;
      if (endOfFile)
        end = ZCRCE;
      else if (garbage_ > 3 || txPosition_ == lastSync_)
        end = ZCRCW;
      else if (receiverBuffer_ > 0 && (window -= n) <= 0)
        end = ZCRCW;
      events.Bytes(txPosition_);
      if (PollCancel(f_.link())) return kCancelled;
      f_.SendData(block_, n, end);
      txPosition_ += n;
      if (endOfFile) {
        events.Bytes(txPosition_);
        if (PollCancel(f_.link())) return kCancelled;
        for (;;) {
          f_.SendBinaryAt(ZEOF, static_cast<uint32_t>(txPosition_));
          int type = Resync(false);
          // Resync returns ZACK here only when it acknowledges txPosition_, and ZEOF is then sent
          // again. After a ZRPOS, Resync has already moved txPosition_ and a new ZDATA frame
          // starts there.
          if (type == ZACK) continue;
          if (type == ZRINIT) return kSent;
          if (type == ZSKIP) return ZSKIP;
          if (type == ZRPOS) break;
          return type == kCancelled ? kCancelled : kFailed;
        }
        windowEnded = true;  // the rest of the file from the requested position
        continue;
      }
      int outcome = 0;
      if (end == ZCRCW) {
        outcome = WaitAfterWindow();
        windowEnded = true;
      } else {
        int type = CheckReplies();
        // With no reply or an acknowledgement, the frame goes on with another ZCRCG subpacket.
        if (type == ZACK || type == 0) continue;
        // Anything but an acknowledgement ends the frame; the receiver's
        // request is then served as after a window.
        f_.SendData(block_, 0, ZCRCE);
        if (type == ZRINIT) return kSent;
        if (type == ZSKIP) return ZSKIP;
        if (type != ZRPOS) return type == kCancelled ? kCancelled : kFailed;
        outcome = WaitAfterWindow();
        windowEnded = true;
      }
      // An outcome of 0 starts a new ZDATA frame at txPosition_. ZRINIT means the receiver
      // finished the file.
      if (outcome != 0) return outcome == ZRINIT ? kSent : outcome;
    }
  }
}

int XYZmodemSender::CheckReplies() {
  // Only input already waiting is examined. XOFF bytes, with or without the high bit, are skipped.
  // A CAN or ZPAD means a header is coming. Any other byte counts as garbage toward forcing ZCRCW.
  while (f_.link().InputWaiting()) {
    int c = f_.link().ReadByte(1);
    while (c == kXoff || c == (kXoff | 0x80)) c = f_.link().ReadByte(100);
    if (c == kLinkCancelled) return PollCancel(f_.link()) ? kCancelled : kFailed;
    if (c == kCan || c == ZPAD) return Resync(true);
    if (c >= 0) ++garbage_;
  }
  return 0;
}

// The receiver's answer after a ZCRCW or an interrupted frame; 0 to go on
// sending from the transmit position.
int XYZmodemSender::WaitAfterWindow() {
  // The garbage count starts over with each window.
  garbage_ = 0;
  int type = Resync(false);
  if (type == ZRINIT) return ZRINIT;
  if (type == ZSKIP) return ZSKIP;
  if (type != ZACK && type != ZRPOS) return type == kCancelled ? kCancelled : kFailed;
  // Further answers already waiting are read before the next frame.
  while (f_.link().InputWaiting()) {
    int c = f_.link().ReadByte(1);
    while (c == kXoff || c == (kXoff | 0x80)) c = f_.link().ReadByte(100);
    if (c == kLinkCancelled) return PollCancel(f_.link()) ? kCancelled : kFailed;
    if (c == kCan || c == ZPAD) {
      int more = Resync(false);
      if (more == ZRINIT) return ZRINIT;
      if (more == ZSKIP) return ZSKIP;
      if (more != ZACK && more != ZRPOS) return more == kCancelled ? kCancelled : kFailed;
    }
  }
  return 0;
}

int XYZmodemSender::Resync(bool acceptAcks) {
  uint8_t header[4];
  TransferEvents& events = f_.link().events();
  for (;;) {
    int type = ReadHeader(header);
    switch (type) {
      case kZCancelled:
        return kCancelled;
      case ZRINIT:
      case ZSKIP:
        return type;
      case ZACK:
        lastAcked_ = static_cast<long>(f_.receivedPosition);
        // Unless acceptAcks is set, a ZACK for an earlier position is stale and reading goes on.
        if (acceptAcks || lastAcked_ == txPosition_) return ZACK;
        break;
      case ZABORT:
      case ZFIN:
      case ZCAN:
      case kZTimeout:
        // Each of these ends the file and is counted and shown as "Timeout".
        ++f_.errorCount;
        events.Error("Timeout", f_.errorCount);
        return kFailed;
      case ZRPOS: {
        f_.CountError("Resending packet");
        if (f_.link().cancelled()) return kCancelled;
        long position = static_cast<long>(f_.receivedPosition);
        // Example: a block read from 4096 and a ZRPOS for 4096 are resent from block_ without a
        // seek.
        if (bufferedFrom_ >= 0 && position == bufferedFrom_) {
          reuse_ = true;
        } else {
          reuse_ = false;
          if (!Seek(position)) return kFailed;
        }
        txPosition_ = lastAcked_ = position;
        if (position == lastSync_) {
          // repeatedSyncs_ resets only when SendData starts. From the fifth repeat of the previous
          // position on, each repeat halves the block length, for example 1024 to 512 to 256,
          // never below 256.
          if (++repeatedSyncs_ >= 5 && blockLength_ > 256) blockLength_ /= 2;
        }
        lastSync_ = position;
        return ZRPOS;
      }
      default:
        // Any other header gets a ZNAK and reading goes on.
        f_.SendBinaryAt(ZNAK);
        break;
    }
  }
}

void XYZmodemSender::Finish() {
  f_.link().ClosingExchange();
  uint8_t header[4];
  for (int tries = 0; tries < 10; ++tries) {
    // ZFIN is sent until the receiver answers with ZFIN, up to 10 times. "OO" follows, and
    // leftover input is dropped. ZCAN, a timeout or a cancel ends the exchange early.
    f_.SendHexAt(ZFIN);
    int type = ReadHeader(header);
    if (type == ZFIN) {
      const uint8_t over[] = {'O', 'O'};
      f_.link().Write(over, sizeof over);
      if (f_.link().InputWaiting()) f_.link().FlushInput();
      return;
    }
    if (type == ZCAN || type == kZTimeout || type == kZCancelled) return;
  }
}
