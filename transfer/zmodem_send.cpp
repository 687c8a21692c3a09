// The Zmodem sender of one file: waking the receiver, the ZFILE
// announcement, data frames with the block that shrinks after a ZRPOS and
// grows back, ZCRCW windows, the resynchronisation step, ZEOF and the
// closing exchange.  A transfer the watchdog cancels ends at once: every
// step that reports or reads passes the cancel up, and nothing more goes
// out.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "transfer/byte_link.h"
#include "transfer/cancel.h"
#include "transfer/owned_file.h"
#include "transfer/transfer_events.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_frames.h"

namespace {

// Outcomes of announcing and sending one file.
enum class Sent { Complete, Skipped, Failed, Cancelled };

class Sender {
 public:
  // Sets the framer's read timeout and garbage budget from the line speed, and the largest block.
  // For example, speed 2400 gives a timeout of 614400/2400 = 256, and speed 9600 gives 64, which
  // is raised to the floor of 100. At speed 9600 the garbage budget is 19200. With no speed known,
  // the timeout is 100 and the budget 76800. Below 300 the block never exceeds 128 bytes.
  Sender(ByteLink& link, int32_t speed, bool crc32, bool resume)
      : f_(link), crc32Option_(crc32), resume_(resume) {
    f_.timeout = speed <= 0 ? 100 : std::max(100, static_cast<int>(614400 / speed));
    f_.garbageBudget = speed > 0 ? 2L * speed : 76800;
    maxBlock_ = speed > 0 && speed < 300 ? 128 : kZMaxSubpacket;
  }

  // Sends one file. It wakes the receiver, announces the file, and sends the data. Only for the
  // last file does it also run the ZFIN exchange.
  TransferResult Run(const std::string& path, bool lastFile);

 private:
  TransferEvents& events() { return f_.link().events(); }
  bool Cancelled() { return f_.link().cancelled(); }
  // ZRINIT once the receiver is ready, else kZError or kZCancelled.
  int WaitForReceiver();
  // Sends ZFILE with the info_ subpacket, then reads replies until a ZRPOS starts the data. ZRINIT
  // replies are read past, a ZCRC or an unknown header makes it announce again, and ZSKIP skips
  // the file.
  Sent Announce();
  Sent SendData();
  // Reads headers until one means something to the data loop and returns its type. It returns
  // kZError for abort, finish, cancel, a failed seek or an eighth timeout. On ZRPOS the file and
  // position_ are already moved to the receiver's offset.
  int Resync();
  // Step 2 of the data loop: answers what the receiver sent meanwhile.
  // 0 to go on sending, else the outcome.
  int DrainReplies();
  // After a ZRPOS: a quarter of the block (at least 32), and twice as many
  // good blocks plus one before it may grow again.  The caller looks at
  // Cancelled() afterwards.
  void ShrinkBlock() {
    f_.CountError("Resending packets");
    // A block of 1024 goes to 256, then 64, then 32, and stays at 32.
    blockLength_ = std::max(32, blockLength_ / 4);
    goodBlocks_ = 0;
    // Past a million good blocks the count no longer matters; it stops
    // there instead of overflowing on a line that keeps failing.
    goodNeeded_ = std::min(goodNeeded_ * 2 + 1, kMaxGoodNeeded);
  }
  static constexpr int kMaxGoodNeeded = (1 << 20) - 1;
  uint32_t FileCrc();
  void CloseSession();
  // Every header read clears the framer's CRC-32 flag; what the receiver
  // offered is set again for each frame sent, so data subpackets carry the
  // 32-bit check too.  (With the 16-bit check a lost ZDLE before a frame end
  // can join two subpackets into one whose check still matches.)
  void SendBinary(int type, uint32_t position = 0) {
    f_.crc32 = useCrc32_;
    f_.SendBinaryAt(type, position);
  }
  void SendBlock(const uint8_t* data, int length, uint8_t frameEnd) {
    f_.crc32 = useCrc32_;
    f_.SendData(data, length, frameEnd);
  }

  ZFramer f_;
  bool crc32Option_, resume_;
  bool useCrc32_ = false;
  FilePtr file_;
  std::string name_;
  long size_ = 0;
  // Holds the file name and its NUL, then the text "size 0 600". The rest stays zero, and the
  // whole buffer is sent as one subpacket.
  uint8_t info_[kZMaxSubpacket] = {};
  uint8_t block_[kZMaxSubpacket];
  long position_ = 0;
  // The receiver's buffer length from ZRINIT. Zero means no ZCRCW windows are used.
  int receiverBuffer_ = 0;
  int blockLength_ = kZMaxSubpacket, maxBlock_ = kZMaxSubpacket;
  int goodBlocks_ = 0, goodNeeded_ = 1;
};

// DrainReplies' answers: kGoOn to keep sending, the others map one to one onto Sent.
constexpr int kGoOn = 0, kDoneComplete = 1, kDoneSkipped = 2, kDoneFailed = 3, kDoneCancelled = 4;

TransferResult Sender::Run(const std::string& path, bool lastFile) {
  struct stat st;
  // A missing path, or one that is not a regular file, still ends the session with ZFIN so the
  // receiver is not left waiting.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    events().Status("Unable to find/open file");
    CloseSession();
    return Cancelled() ? TransferResult::Cancelled : TransferResult::Failed;
  }
  size_t slash = path.rfind('/');
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  size_ = static_cast<long>(st.st_size);
  // The name is cut to 255 characters. The size text starts right after the name's NUL.
  std::snprintf(reinterpret_cast<char*>(info_), 256, "%s", name_.c_str());
  size_t used = std::min<size_t>(name_.size(), 255) + 1;
  std::snprintf(reinterpret_cast<char*>(info_) + used, sizeof info_ - used, "%ld 0 600", size_);

  // Sends "rz" and a carriage return before ZRQINIT so that a receiver can be started on the far
  // side.
  const uint8_t wake[] = {'r', 'z', '\r'};
  f_.link().Write(wake, sizeof wake);
  f_.SendHexAt(ZRQINIT);
  int ready = WaitForReceiver();
  if (ready == kZCancelled) return TransferResult::Cancelled;
  if (ready != ZRINIT) return TransferResult::Failed;

  // The file is opened only once the receiver is ready. If opening fails, the receiver is told
  // with a cancel.
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) {
    events().Status("Failure to open file");
    f_.SendCancel();
    return TransferResult::Failed;
  }
  events().Begin(TransferDirection::Upload);
  if (PollCancel(f_.link())) return TransferResult::Cancelled;
  events().FileStart(name_, size_);
  if (PollCancel(f_.link())) return TransferResult::Cancelled;
  char line[400];
  std::snprintf(line, sizeof line, "File %s, size %ld", name_.c_str(), size_);
  events().Log(line);

  Sent result = Announce();
  // Closes the file before the optional closing exchange, whatever Announce returned.
  file_.reset();
  if (result == Sent::Cancelled) return TransferResult::Cancelled;
  if (result == Sent::Failed) return TransferResult::Failed;
  if (lastFile) CloseSession();
  return Cancelled() ? TransferResult::Cancelled : TransferResult::Complete;
}

int Sender::WaitForReceiver() {
  uint8_t header[4];
  for (int i = 0; i < 10; ++i) {
    int type = f_.ReadHeader(header);
    switch (type) {
      case ZRINIT:
        // The buffer length is little-endian. For example, ZP0 = 0 and ZP1 = 4 give 1024.
        receiverBuffer_ = header[ZP0] + 256 * header[ZP1];
        useCrc32_ = crc32Option_ && (header[ZF0] & CANFC32);
        // A receiver buffer smaller than the block limit lowers that limit.
        if (receiverBuffer_ > 0 && receiverBuffer_ < maxBlock_) maxBlock_ = receiverBuffer_;
        return ZRINIT;
      case kZCancelled:
        return kZCancelled;
      case ZCHALLENGE:
        // Answers a challenge by echoing the received position in a ZACK.
        f_.SendHexAt(ZACK, f_.receivedPosition);
        break;
      case ZCOMMAND:
        f_.SendHexAt(ZRQINIT);
        break;
      case ZRQINIT:
        if (header[ZF0] == 0x12) break;
        f_.SendHexAt(ZNAK);
        break;
      case ZCAN:
      case kZTimeout:
        if (type == kZTimeout) events().Status("ZTIMEOUT");
        return kZError;
      default:
        f_.SendHexAt(ZNAK);
        break;
    }
  }
  return kZError;
}

Sent Sender::Announce() {
  uint8_t header[4];
  for (;;) {
    // Esc sends the cancel sequence, but reports Failed, not Cancelled.
    if (events().EscPressed()) {
      f_.SendCancel();
      events().Status("Cancelling transfer");
      return Sent::Failed;
    }
    uint8_t options[4] = {0, 0, 0, static_cast<uint8_t>(resume_ ? ZCRESUM : 0)};
    f_.crc32 = useCrc32_;
    f_.SendBinaryHeader(ZFILE, options);
    SendBlock(info_, kZMaxSubpacket, ZCRCW);
    bool reannounce = false;
    while (!reannounce) {
      int type = f_.ReadHeader(header);
      switch (type) {
        case kZCancelled:
          return Sent::Cancelled;
        case ZRINIT:
          break;
        case ZSKIP:
          return Sent::Skipped;
        case ZRPOS:
          // Seeks to the receiver's offset, which is where a resumed transfer starts.
          if (std::fseek(file_.get(), static_cast<long>(f_.receivedPosition), SEEK_SET) != 0) {
            events().Status("File positioning error");
            f_.SendHexAt(ZFERR);
            return Sent::Failed;
          }
          position_ = static_cast<long>(f_.receivedPosition);
          events().Status("Setting start position");
          events().Bytes(position_);
          if (PollCancel(f_.link())) return Sent::Cancelled;
          // Drops whatever is still queued, so that the data loop starts with empty input.
          f_.link().FlushInput();
          return SendData();
        case ZCRC:
          // Answers with the CRC of the whole file, then announces again.
          f_.SendHexAt(ZCRC, FileCrc());
          reannounce = true;
          break;
        case kZTimeout:
          events().Status("ZTIMEOUT");
          return Sent::Failed;
        case ZABORT:
        case ZFIN:
        case ZCAN:
          return Sent::Failed;
        default:
          reannounce = true;
          break;
      }
    }
  }
}

int Sender::DrainReplies() {
  for (;;) {
    // Every complete reply already waiting is handled here. A ZRPOS shrinks the block, and Resync
    // has already moved the file.
    while (f_.link().InputWaiting()) {
      int type = Resync();
      if (type == ZACK) continue;
      if (type == kZCancelled) return kDoneCancelled;
      if (type == ZSKIP) return kDoneSkipped;
      if (type == ZRINIT) return kDoneComplete;
      if (type != ZRPOS) return kDoneFailed;
      ShrinkBlock();
      if (Cancelled()) return kDoneCancelled;
    }
    // Stray bytes are dropped until one looks like the start of a header.
    bool header = false;
    // Reads byte by byte until a ZPAD or CAN shows that a header may follow.
    while (!header && f_.link().InputWaiting()) {
      int c = f_.ReadByte(1);
      header = c == kCan || c == ZPAD;
    }
    if (f_.link().stopping() && PollCancel(f_.link())) return kDoneCancelled;
    if (!header) return kGoOn;
    // The stray bytes ended at a header start, so the header is read. After a ZACK or a ZRPOS the
    // loop looks at the input again.
    int type = Resync();
    if (type == kZCancelled) return kDoneCancelled;
    if (type == ZSKIP) return kDoneSkipped;
    if (type == ZRINIT) return kDoneComplete;
    if (type == ZRPOS) {
      ShrinkBlock();
      if (Cancelled()) return kDoneCancelled;
    } else if (type != ZACK) {
      return kDoneFailed;
    }
  }
}

Sent Sender::SendData() {
  // Each data phase starts at the full block with the growth counters reset.
  blockLength_ = maxBlock_;
  goodNeeded_ = 1;
  goodBlocks_ = 0;
  for (;;) {
    // Before each ZDATA frame, replies are handled. A ZRPOS seen there has already moved
    // position_, so the next frame starts at the new offset.
    int drained = DrainReplies();
    if (drained == kDoneComplete) return Sent::Complete;
    if (drained == kDoneSkipped) return Sent::Skipped;
    if (drained == kDoneFailed) return Sent::Failed;
    if (drained == kDoneCancelled) return Sent::Cancelled;

    SendBinary(ZDATA, static_cast<uint32_t>(position_));
    // Counts down the bytes sent in this frame. With a 2048-byte receiver buffer and 1024-byte
    // blocks, the first block leaves 1024 and goes out as ZCRCG. The second leaves 0 and goes out
    // as ZCRCW.
    long window = receiverBuffer_;
    bool endOfFile = false;
    for (;;) {
      if (events().EscPressed()) {
        events().Status("Cancelling transfer");
        f_.SendCancel();
        return Sent::Failed;
      }
      size_t n = std::fread(block_, 1, static_cast<size_t>(blockLength_), file_.get());
      if (std::ferror(file_.get())) {
        events().Status("Error reading disk");
        f_.SendCancel();
        return Sent::Failed;
      }
      uint8_t end = ZCRCG;
      // A short read marks the end of the file. When the size is an exact multiple of the block,
      // the last read returns 0 bytes and an empty ZCRCE block ends the frame.
      if (static_cast<int>(n) < blockLength_) {
        end = ZCRCE;
      } else if (receiverBuffer_ > 0) {
        window -= static_cast<long>(n);
        if (window <= 0) end = ZCRCW;
      }
      SendBlock(block_, static_cast<int>(n), end);
      position_ += static_cast<long>(n);
      events().Bytes(position_);
      if (PollCancel(f_.link())) return Sent::Cancelled;
      // Grows the block once the good blocks exceed goodNeeded_. For example, with goodNeeded_ 3,
      // the fourth good block doubles 256 to 512, capped at maxBlock_.
      if (++goodBlocks_ > goodNeeded_ && blockLength_ < maxBlock_) {
        blockLength_ = blockLength_ * 2 < maxBlock_ ? blockLength_ * 2 : maxBlock_;
        goodBlocks_ = 0;
      }
      if (end == ZCRCE) {
        endOfFile = true;
        break;
      }
      // After ZCRCW the frame ends. The outer loop then handles replies and opens a new ZDATA
      // frame.
      if (end == ZCRCW) break;
      bool interrupted = false;
      // Checks for a receiver interrupting the stream without blocking.
      while (!interrupted && f_.link().InputWaiting()) {
        int c = f_.ReadByte(1);
        interrupted = c == kCan || c == ZPAD;
      }
      if (f_.link().stopping() && PollCancel(f_.link())) return Sent::Cancelled;
      if (interrupted) {
        // Drops the queued output and ends the frame with an empty ZCRCE so the receiver sees a
        // clean frame end before the reply is read.
        f_.link().FlushOutput();
        SendBlock(block_, 0, ZCRCE);
        break;
      }
    }
    // An interrupted or windowed frame goes back to the top, where DrainReplies reads the reply.
    if (!endOfFile) continue;

    events().Bytes(position_);
    if (PollCancel(f_.link())) return Sent::Cancelled;
    events().Status("End of file");
    // A ZACK makes it send ZEOF again. A ZRPOS leaves for the outer loop, which resends from the
    // receiver's offset.
    for (;;) {
      SendBinary(ZEOF, static_cast<uint32_t>(position_));
      int type = Resync();
      if (type == kZCancelled) return Sent::Cancelled;
      if (type == ZACK) continue;
      if (type == ZRINIT) return Sent::Complete;
      if (type == ZSKIP) return Sent::Skipped;
      if (type == ZRPOS) break;
      return Sent::Failed;
    }
  }
}

int Sender::Resync() {
  uint8_t header[4];
  int timeouts = 0;
  for (;;) {
    int type = f_.ReadHeader(header);
    if (type == kZCancelled) return kZCancelled;
    // Drops anything queued behind the header, so that a burst of repeated replies counts once.
    f_.link().FlushInput();
    switch (type) {
      case ZRINIT:
      case ZACK:
      case ZSKIP:
        return type;
      case ZABORT:
      case ZFIN:
      case ZCAN:
        return kZError;
      case ZRPOS:
        if (std::fseek(file_.get(), static_cast<long>(f_.receivedPosition), SEEK_SET) != 0) {
          events().Status("File seek error");
          return kZError;
        }
        events().Status("Repositioning...");
        position_ = static_cast<long>(f_.receivedPosition);
        events().Bytes(position_);
        if (PollCancel(f_.link())) return kZCancelled;
        return ZRPOS;
      case kZTimeout:
        events().Status("ZTIMEOUT");
        if (++timeouts > 7) return kZError;
        break;
      default:
        // An unexpected header is answered with ZNAK, and reading continues.
        SendBinary(ZNAK);
        break;
    }
  }
}

// The CRC-32 register over the whole file, not inverted; the file is put
// back at its start.
uint32_t Sender::FileCrc() {
  // Starts from the file's beginning whatever position earlier reads left.
  std::rewind(file_.get());
  uint32_t crc = 0xFFFFFFFFu;
  size_t n;
  while ((n = std::fread(block_, 1, sizeof block_, file_.get())) > 0) crc = ZCrc32(block_, n, crc);
  // Rewinds again, so that the announcement that follows starts with the file at offset 0.
  std::rewind(file_.get());
  return crc;
}

void Sender::CloseSession() {
  f_.link().ClosingExchange();
  uint8_t header[4];
  // ZFIN carries the current position. It is sent again after each reply that is neither ZFIN nor
  // a stopping reply, for at most 10 reads.
  SendBinary(ZFIN, static_cast<uint32_t>(position_));
  for (int tries = 0; tries < 10; ++tries) {
    int type = f_.ReadHeader(header);
    if (type == ZFIN) {
      const uint8_t over[] = {'O', 'O'};
      // Answers the receiver's ZFIN with "OO", then waits up to 500 for the output to leave before
      // flushing it.
      f_.link().Write(over, sizeof over);
      f_.link().LetOutputLeave(500);
      f_.link().FlushOutput();
      return;
    }
    if (type == ZFERR || type == ZCAN || type == kZTimeout || type == kZCancelled) return;
    SendBinary(ZFIN, static_cast<uint32_t>(position_));
  }
}

}  // namespace

TransferResult ZmodemSendFile(ByteLink& link, const std::string& path, bool lastFile, int32_t speed, bool crc32,
                              bool resume) {
  // The Sender, with its two kZMaxSubpacket buffers, is kept on the heap rather than the stack.
  auto sender = std::make_unique<Sender>(link, speed, crc32, resume);
  return sender->Run(path, lastFile);
}
