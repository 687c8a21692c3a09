// The Zmodem receiver: the ZRINIT handshake, naming of each received file
// (kept inside the download directory, FAT squeeze, resume, duplicate
// renaming, skip), the ZRPOS/data loop and the closing exchange.  A
// transfer the watchdog cancels ends at once: every step that reports or
// reads passes kZCancelled up, and nothing more goes out.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "transfer/byte_link.h"
#include "transfer/cancel.h"
#include "transfer/file_naming.h"
#include "transfer/owned_file.h"
#include "transfer/transfer_events.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_frames.h"

namespace {

// The received file's stream buffer: the data goes to the disk in writes of
// this size rather than the system's default block (ZEOF still flushes it
// before the file counts as complete).
constexpr size_t kWriteBufferBytes = 64 * 1024;

// Opens a file to receive into, with the large stream buffer.
std::FILE* OpenReceived(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file) std::setvbuf(file, nullptr, _IOFBF, kWriteBufferBytes);
  return file;
}

// Length of an existing regular file, or -1 when there is none.
long ExistingLength(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

class Receiver {
 public:
  Receiver(ByteLink& link, const std::string& dir, int32_t speed, bool crc32, bool renameIfFat,
           bool renameDuplicates, const std::string& renameFormat, int resumeMode)
      : f_(link), crc32_(crc32), renameIfFat_(renameIfFat), renameDuplicates_(renameDuplicates),
        renameFormat_(renameFormat), resumeMode_(resumeMode) {
    dir_ = dir;
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
    f_.timeout = 100;
    f_.garbageBudget = speed > 0 ? 2L * speed : 76800;
  }

  TransferResult Run();

 private:
  TransferEvents& events() { return f_.link().events(); }
  bool Cancelled() { return f_.link().cancelled(); }
  void Log(const char* format, const std::string& name, long size = 0) {
    char line[400];
    std::snprintf(line, sizeof line, format, name.c_str(), size);
    events().Log(line);
  }
  int Handshake();
  int ReceiveFile();
  int OpenFile();
  // 0 when the data is on its way to the disk, else kZError or kZCancelled.
  int WriteData();
  // The disk refused the data: said on the screen and in the usage log.
  void DiskError(int error);
  void SendAttention();
  void CloseSession();

  ZFramer f_;
  bool crc32_, renameIfFat_, renameDuplicates_;
  std::string renameFormat_;
  int resumeMode_;
  std::string dir_, name_;
  long size_ = 0, start_ = 0, bytes_ = 0;
  FilePtr file_;
  uint8_t buffer_[kZMaxSubpacket];
  uint8_t attention_[kZMaxSubpacket + 1] = {};
  int readyType_ = ZRINIT;
  bool diskError_ = false;
};

TransferResult Receiver::Run() {
  events().Begin(TransferDirection::Download);
  int result = PollCancel(f_.link()) ? kZCancelled : Handshake();
  bool ok = result == ZCOMPL;
  while (result == ZFILE) {
    events().Begin(TransferDirection::Download);
    result = PollCancel(f_.link()) ? kZCancelled : ReceiveFile();
    file_.reset();
    if (result != ZSKIP && result != ZEOF) break;
    result = Handshake();
    if (result == ZCOMPL) {
      CloseSession();
      ok = true;
    }
  }
  if (ok) return TransferResult::Complete;
  if (result == kZCancelled) return TransferResult::Cancelled;
  f_.link().FlushOutput();
  events().Status("Sending CAN");
  f_.SendCancel();
  if (diskError_) {
    // The window closes when the engine returns: the reason stays up for a
    // moment first, since nothing else on the screen tells it.
    events().Status("Disk write error");
    f_.link().Pause(2000);
  }
  return TransferResult::Failed;
}

int Receiver::Handshake() {
  uint8_t header[4];
  for (int attempt = 0; attempt < 10; ++attempt) {
    uint8_t ready[4] = {0, 0, 0, static_cast<uint8_t>(crc32_ ? CANFDX | CANOVIO | CANBRK | CANFC32
                                                             : CANFDX | CANOVIO | CANBRK)};
    f_.SendHexHeader(readyType_, ready);
    readyType_ = ZRINIT;
    bool again = true;
    while (again) {
      again = false;
      int type = f_.ReadHeader(header);
      if (type == kZTimeout) events().Status("ZTIMEOUT");
      switch (type) {
        case kZCancelled:
          return kZCancelled;
        case ZSINIT: {
          int end = f_.ReadData(attention_, 32);
          if (end == kZCancelled) return kZCancelled;
          attention_[end == kGotCrcW ? f_.received : 0] = 0;
          f_.SendHexAt(end == kGotCrcW ? ZACK : ZNAK);
          again = true;
          break;
        }
        case ZFILE: {
          int end = f_.ReadData(buffer_, kZMaxSubpacket);
          if (end == kGotCrcW) return ZFILE;
          if (end == kZCancelled) return kZCancelled;
          f_.SendHexAt(ZNAK);
          again = true;
          break;
        }
        case ZFIN:
        case ZCOMPL:
          return ZCOMPL;
        case ZCAN:
          return ZCAN;
        case ZFREECNT:
          // The count has 32 bits; more free space than that is told as
          // the largest count rather than wrapping to a small one.
          f_.SendHexAt(ZACK, static_cast<uint32_t>(std::min<long long>(FreeDiskBytes(dir_), 0xFFFFFFFF)));
          again = true;
          break;
        case ZCOMMAND: {
          // A command from the sender is read and answered, never run.
          int end = f_.ReadData(buffer_, kZMaxSubpacket);
          if (end == kZCancelled) return kZCancelled;
          if (end == kGotCrcW) {
            for (int i = 0; i < 10; ++i) {
              f_.SendHexAt(ZCOMPL);
              int reply = f_.ReadHeader(header);
              if (reply == kZCancelled) return kZCancelled;
              if (reply == ZFIN) break;
            }
            CloseSession();
            return ZCOMPL;
          }
          f_.SendHexAt(ZNAK);
          again = true;
          break;
        }
        default:
          break;
      }
    }
  }
  events().Status("Timeout");
  return kZError;
}

// Names and opens the file the last ZFILE announced: 0 when open, ZSKIP,
// kZError or kZCancelled.
int Receiver::OpenFile() {
  ZFileInfo info = ZParseFileInfo(buffer_, f_.received);
  name_ = ZReceivedFileName(info.name);
  size_ = info.size;
  if (renameIfFat_ && !LongNamesAllowed(dir_)) name_ = FatSqueezeName(name_);

  start_ = 0;
  long existing = ExistingLength(dir_ + name_);
  if (existing < 0) {
    file_.reset(OpenReceived(dir_ + name_, "w+b"));
    if (!file_) {
      events().Status("Unable to create " + name_);
      return kZError;
    }
  } else if (existing < size_ && (resumeMode_ == kResumeOn || (resumeMode_ == kResumeAsk && events().AskResume(name_)))) {
    file_.reset(OpenReceived(dir_ + name_, "r+b"));
    if (!file_) {
      events().Status("Error opening " + name_);
      return kZError;
    }
    if (std::fseek(file_.get(), existing, SEEK_SET) != 0) {
      events().Status("Error positioning file");
      return kZError;
    }
    start_ = existing;
    events().Status("Recovering");
  } else if (renameDuplicates_) {
    int counter = 1;
    std::string previous, candidate;
    for (;;) {
      candidate = ZReceivedFileName(RenameByPattern(renameFormat_, name_, &counter));
      if (candidate == previous) {
        events().Status("Unable to rename file!");
        return ZSKIP;
      }
      previous = candidate;
      if (ExistingLength(dir_ + candidate) < 0) break;
    }
    file_.reset(OpenReceived(dir_ + candidate, "w+b"));
    if (!file_) {
      events().Status("Unable to create " + candidate);
      return kZError;
    }
    name_ = candidate;
  } else {
    events().Status("File is already complete");
    Log("Skipping file %s, file is already complete", name_);
    return ZSKIP;
  }
  events().FileStart(name_, size_);
  if (PollCancel(f_.link())) return kZCancelled;
  Log("File %s, size %ld", name_, size_);
  return 0;
}

int Receiver::WriteData() {
  if (events().EscPressed()) {
    events().Status("Cancelling transfer");
    f_.SendCancel();
    return kZError;
  }
  size_t n = static_cast<size_t>(f_.received);
  if (std::fwrite(buffer_, 1, n, file_.get()) != n) {
    DiskError(errno);
    return Cancelled() ? kZCancelled : kZError;
  }
  bytes_ += static_cast<long>(n);
  events().Bytes(bytes_);
  return PollCancel(f_.link()) ? kZCancelled : 0;
}

int Receiver::ReceiveFile() {
  int opened = OpenFile();
  if (opened == ZSKIP) {
    readyType_ = ZSKIP;
    return ZSKIP;
  }
  if (opened != 0) return opened;

  int budget = 20;
  bytes_ = start_;
  enum class Step { SendPosition, ReadHeader, ReadData } step = Step::SendPosition;
  bool requested = false;
  uint8_t header[4];
  for (;;) {
    if (step == Step::SendPosition) {
      // A repeated request first drops what is waiting: stale frames of the
      // sender's stream would otherwise each draw one more ZRPOS.
      if (requested) f_.link().FlushInput();
      requested = true;
      f_.SendHexAt(ZRPOS, static_cast<uint32_t>(bytes_));
      step = Step::ReadHeader;
    }
    if (step == Step::ReadHeader) {
      int type = f_.ReadHeader(header);
      step = Step::SendPosition;
      switch (type) {
        case kZCancelled:
          return kZCancelled;
        case ZDATA:
          if (f_.receivedPosition == static_cast<uint32_t>(bytes_)) {
            step = Step::ReadData;
            break;
          }
          f_.CountError("Bad position");
          if (Cancelled()) return kZCancelled;
          if (--budget < 0) return kZError;
          SendAttention();
          break;
        case ZEOF:
          if (f_.receivedPosition == static_cast<uint32_t>(bytes_)) {
            // What the stream still buffers must reach the disk before the
            // file counts as complete.
            if (std::fflush(file_.get()) != 0) {
              DiskError(errno);
              return Cancelled() ? kZCancelled : kZError;
            }
            return ZEOF;
          }
          step = Step::ReadHeader;
          break;
        case ZFILE:
          if (f_.ReadData(buffer_, kZMaxSubpacket) == kZCancelled) return kZCancelled;
          break;
        case kZTimeout:
        case ZNAK:
        case kZError:
          if (type == kZTimeout) events().Status("ZTIMEOUT");
          if (--budget < 0) return kZError;
          events().Bytes(bytes_);
          if (PollCancel(f_.link())) return kZCancelled;
          if (type == kZError) SendAttention();
          break;
        default:
          f_.CountError("Get header error");
          return Cancelled() ? kZCancelled : kZError;
      }
      continue;
    }
    // Step::ReadData
    int end = f_.ReadData(buffer_, kZMaxSubpacket);
    switch (end) {
      case kZCancelled:
        return kZCancelled;
      case kGotCrcG:
      case kGotCrcQ:
      case kGotCrcW:
      case kGotCrcE: {
        int written = WriteData();
        if (written != 0) return written;
        budget = 20;
        if (end == kGotCrcQ || end == kGotCrcW) f_.SendHexAt(ZACK, static_cast<uint32_t>(bytes_));
        if (end == kGotCrcW || end == kGotCrcE) step = Step::ReadHeader;
        break;
      }
      case kZTimeout:
        events().Status("ZTIMEOUT");
        if (--budget < 0) return kZError;
        step = Step::SendPosition;
        break;
      case kZError:
        f_.CountError("Got ZERROR");
        if (Cancelled()) return kZCancelled;
        if (--budget < 0) return kZError;
        SendAttention();
        step = Step::SendPosition;
        break;
      case ZCAN:
        f_.CountError("Get header error");
        return Cancelled() ? kZCancelled : kZError;
      default:
        step = Step::SendPosition;
        break;
    }
  }
}

// A size limit (EFBIG, with the limit's signal ignored) or a full disk
// ends the download; what was written stays, to be resumed later.  The
// caller looks at Cancelled() afterwards.
void Receiver::DiskError(int error) {
  diskError_ = true;
  const char* reason = error == EFBIG ? "File too large" : error == ENOSPC || error == EDQUOT ? "Disk full"
                                                                                            : "Write failed";
  events().Status("Disk write error");
  f_.CountError(reason);
  if (Cancelled()) return;
  char line[400];
  std::snprintf(line, sizeof line, "Disk write error on %.255s: %s", name_.c_str(), reason);
  events().Log(line);
}

// The sender's attention string: 0xDD sends a break, 0xDE pauses 2 s.
void Receiver::SendAttention() {
  for (int i = 0; i < kZMaxSubpacket && attention_[i] != 0; ++i) {
    if (attention_[i] == 0xDD)
      f_.link().SendBreak();
    else if (attention_[i] == 0xDE)
      f_.link().Pause(2000);
    else
      f_.link().Write(&attention_[i], 1);
  }
}

// The closing exchange.  One ZFIN answers the sender's and its "OO" ends
// it.  The far side may be back at its shell by then (a sender that flushes
// its line on the way out loses the "OO"), so no second header goes out:
// whatever comes back instead is the far side's next output and goes back to
// the terminal, except our own ZFIN when the line echoes it.
void Receiver::CloseSession() {
  ByteLink& link = f_.link();
  link.ClosingExchange();
  link.FlushInput();
  uint8_t header[4];
  ZStorePosition(header, f_.receivedPosition);
  const std::string fin = ZHexHeaderText(ZFIN, header);
  f_.SendHexHeader(ZFIN, header);

  std::string text;  // what the terminal gets
  int c = f_.ReadByte(20);
  while (c == kXon) c = f_.ReadByte(20);
  if (c == 'O') {
    c = f_.ReadByte(10);
    if (c == 'O') c = kZTimeout;
  } else if (c >= 0) {
    const size_t lineEnd = fin.find('\r');
    while (c >= 0 && text.size() < lineEnd && c == static_cast<uint8_t>(fin[text.size()])) {
      text.push_back(static_cast<char>(c));
      c = f_.ReadByte(10);
    }
    if (text.size() == lineEnd) {
      // The echo and its line end are dropped.
      text.clear();
      while (c == '\r' || c == '\n' || c == 0x8A || c == 0x8D || c == kXon) c = f_.ReadByte(1);
    }
  }
  if (c >= 0) text.push_back(static_cast<char>(c));
  link.HandBack(text);
}

}  // namespace

TransferResult ZmodemReceive(ByteLink& link, const std::string& downloadDir, int32_t speed, bool crc32,
                             bool renameIfFat, bool renameDuplicates, const std::string& renameFormat,
                             int resumeMode) {
  auto receiver = std::make_unique<Receiver>(link, downloadDir, speed, crc32, renameIfFat, renameDuplicates,
                                             renameFormat, resumeMode);
  return receiver->Run();
}
