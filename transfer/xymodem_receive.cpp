// The X/Ymodem receiver: blocks read with their retries, the data of one
// file written as it arrives (never a block whose check failed), the Ymodem
// header loop and the naming of each announced file inside the receive
// directory.  A failed file is closed and kept with what it holds.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>

#include "transfer/byte_link.h"
#include "transfer/cancel.h"
#include "transfer/file_naming.h"
#include "transfer/owned_file.h"
#include "transfer/xymodem.h"
#include "transfer/xymodem_block.h"
#include "transfer/xymodem_line.h"

namespace {

// ReadBlock's results besides a block number 0..255.
constexpr int kEndOfFile = 256;
constexpr int kBlockFailed = -1;
constexpr int kBlockCancelled = kLinkCancelled;

// Bytes expected when no header gave the size.
constexpr long kUnknownSize = 2000000000L;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Receiver {
 public:
  Receiver(ByteLink& link, XYVariant variant) : line_(link) {
    crc_ = variant != XYVariant::XmodemChecksum;
  }

  TransferResult ReceiveXmodem(const std::string& path);
  TransferResult ReceiveYmodem(const std::string& dir);

 private:
  TransferEvents& events() { return line_.events(); }
  // One block read, its retries answered: the block number, kEndOfFile,
  // kBlockFailed or kBlockCancelled.  The data is in block_.
  int ReadBlock(int firstTimeout);
  // The data of the open file up to its EOT: 0, kBlockFailed or
  // kBlockCancelled.
  int ReceiveData();
  bool CloseFile();
  // Names and creates the file a header announced: 0, kBlockFailed or
  // kBlockCancelled.
  int OpenAnnounced(const std::string& dir);
  TransferResult Finish(int outcome);

  XYLine line_;
  bool crc_;
  bool firstBlock_ = true;
  int blockLength_ = kXShortBlock;
  uint8_t block_[kXLongBlock];
  long expected_ = kUnknownSize;
  bool sizeKnown_ = false;
  long mtime_ = 0;
  unsigned mode_ = 0;
  long position_ = 0;
  FilePtr file_;
  std::string path_;
};

int Receiver::ReadBlock(int firstTimeout) {
  int timeout = firstTimeout;
  bool canSeen = false;
  for (int attempts = 0;;) {
    int c = line_.Read(timeout);
    if (c == kLinkCancelled) return kBlockCancelled;
    if (c == kXSoh || c == kXStx) {
      int length = c == kXStx ? kXLongBlock : kXShortBlock;
      int number = line_.Read(1);
      int complement = number >= 0 ? line_.Read(1) : number;
      if (complement == kLinkCancelled) return kBlockCancelled;
      if (complement < 0) {
        line_.Error("TIMEOUT", true);
      } else if (number + complement != 255) {
        line_.Error("Sector # garbled", true, "Sector number garbled");
      } else {
        int got = 0, b = 0;
        uint8_t check[2];
        int checkLength = crc_ ? 2 : 1;
        while (got < length + checkLength && (b = line_.Read(1)) >= 0) {
          if (got < length)
            block_[got] = static_cast<uint8_t>(b);
          else
            check[got - length] = static_cast<uint8_t>(b);
          ++got;
        }
        if (b == kLinkCancelled) return kBlockCancelled;
        if (b < 0) {
          line_.Error("TIMEOUT", true);
        } else if (XYCheckMatches(block_, length, crc_, check)) {
          firstBlock_ = false;
          blockLength_ = length;
          return number;
        }
      }
    } else if (c == kXEot) {
      return kEndOfFile;
    } else if (c == kXCan) {
      if (canSeen) {
        line_.Error("Sender CANcelled", true);
        return kBlockFailed;
      }
      canSeen = true;
      if (++attempts >= 10) break;
      continue;
    } else if (c == kLinkTimeout && !firstBlock_) {
      line_.Error("TIMEOUT", true);
    }
    if (line_.Cancelled()) return kBlockCancelled;
    // Whatever is still coming of the spoiled block is dropped before the
    // answer, so that the sender starts the block afresh.
    canSeen = false;
    if (!line_.Purge()) return kBlockCancelled;
    if (firstBlock_) {
      line_.Send(crc_ ? kXCrcStart : kXNak);
    } else {
      line_.Send(kXNak);
      timeout = 40;
    }
    if (++attempts >= 10) break;
  }
  SendCancelSequence(line_.link(), CancelSequence::General);
  return kBlockFailed;
}

int Receiver::ReceiveData() {
  firstBlock_ = true;
  long count = 0;  // blocks written
  uint8_t answer = crc_ ? kXCrcStart : kXNak;
  for (;;) {
    line_.Send(answer);
    int r = ReadBlock(count % 128 == 0 ? 130 : 50);
    if (r == kBlockFailed || r == kBlockCancelled) return r;
    if (r == kEndOfFile) {
      // A sender that stops before the size it announced has not sent the
      // file: the part stays, but the file counts as failed.
      bool whole = !sizeKnown_ || expected_ == 0;
      bool closed = CloseFile();
      line_.Send(kXAck);
      if (!whole) {
        line_.Error("Short file", true, ("Short file: " + path_).c_str());
        return kBlockFailed;
      }
      return closed ? 0 : kBlockFailed;
    }
    if (r == ((count + 1) & 0xFF)) {
      long n = std::min<long>(blockLength_, expected_);
      if (n > 0 && std::fwrite(block_, 1, static_cast<size_t>(n), file_.get()) != static_cast<size_t>(n)) {
        ++line_.errors;
        events().Error("Disk full??", line_.errors);
        events().Log("Cancelled: Write error: disk full?");
        file_.reset();
        CancelTransfer(line_.link(), TransferStop::Escape);
        line_.link().MarkCancelled();
        return kBlockFailed;
      }
      expected_ -= n;
      position_ += n;
      ++count;
      events().Bytes(position_);
      if (line_.Cancelled()) return kBlockCancelled;
      answer = kXAck;
    } else if (r == (count & 0xFF)) {
      line_.Error("Duplicate sector", true);
      if (line_.Cancelled()) return kBlockCancelled;
      answer = kXAck;
    } else {
      line_.Error("Sync error", true);
      return kBlockFailed;
    }
  }
}

bool Receiver::CloseFile() {
  if (!file_) return true;
  std::FILE* f = file_.release();
  if (std::fclose(f) != 0) {
    line_.Error("Can't close file", true);
    return false;
  }
  if (mtime_ > 0) {
    struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime_), 0}};
    ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }
  // The permission bits the sender gave, never set-user, set-group or
  // sticky bits from the far side.
  if (mode_ != 0) ::chmod(path_.c_str(), static_cast<mode_t>(mode_ & 0777));
  return true;
}

TransferResult Receiver::Finish(int outcome) {
  file_.reset();
  if (outcome == 0) return TransferResult::Complete;
  if (line_.link().cancelled()) return TransferResult::Cancelled;
  SendCancelSequence(line_.link(), CancelSequence::General);
  line_.link().FlushInput();
  return TransferResult::Failed;
}

TransferResult Receiver::ReceiveXmodem(const std::string& path) {
  events().Begin(TransferDirection::Download);
  path_ = path;
  events().Log("Receiving file: " + path);
  events().Status("Ready to receive");
  events().FileStart(BaseName(path), -1);
  if (line_.Cancelled()) return TransferResult::Cancelled;
  file_.reset(std::fopen(path.c_str(), "w+b"));
  if (!file_) {
    line_.Error("Can't create file", true, ("Can't create file: " + path).c_str());
    return Finish(kBlockFailed);
  }
  int outcome = ReceiveData();
  if (outcome == 0) events().Status("");
  return Finish(outcome);
}

int Receiver::OpenAnnounced(const std::string& dir) {
  events().Begin(TransferDirection::Download);
  XYHeaderInfo info = XYParseHeader(block_, blockLength_);
  expected_ = kUnknownSize;
  sizeKnown_ = false;
  mtime_ = 0;
  mode_ = 0;
  position_ = 0;
  std::string sent = info.name;
  if (info.hasInfo) {
    if (info.size >= 0) {
      expected_ = info.size;
      sizeKnown_ = true;
    }
    mtime_ = info.mtime;
    mode_ = info.mode;
  } else {
    std::replace(sent.begin(), sent.end(), '/', '_');
    if (!sent.empty() && sent.back() == '.') sent.pop_back();
  }
  // The name stays inside the receive directory whatever was sent.
  std::string name = ZReceivedFileName(sent);
  if (std::none_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  std::string shown = name;
  for (char digit = '0'; Exists(base + name); ++digit) {
    if (digit > '9') {
      events().Status("File exits and cannot be renamed:");
      events().Log("File exists and cannot be renamed: " + base + name);
      line_.link().Pause(1000);
      return kBlockFailed;
    }
    events().Status("Renaming file");
    name.back() = digit;
  }
  path_ = base + name;
  events().FileStart(shown, sizeKnown_ ? expected_ : -1);
  if (line_.Cancelled()) return kBlockCancelled;
  events().Log("Receiving file: " + path_);
  file_.reset(std::fopen(path_.c_str(), "w+b"));
  if (!file_) {
    line_.Error("Can't create file", true, ("Can't create file: " + path_).c_str());
    return kBlockFailed;
  }
  return 0;
}

TransferResult Receiver::ReceiveYmodem(const std::string& dir) {
  events().Begin(TransferDirection::Download);
  if (line_.Cancelled()) return TransferResult::Cancelled;
  for (;;) {
    line_.link().FlushInput();
    firstBlock_ = true;
    line_.Send(kXCrcStart);
    int r = ReadBlock(100);
    if (r == kEndOfFile) {
      // The EOT of the last file again: its ACK was lost.
      line_.Send(kXAck);
      if (line_.Read(1) == kLinkCancelled) return Finish(kBlockCancelled);
      continue;
    }
    if (r != 0) return Finish(r == kBlockCancelled ? kBlockCancelled : kBlockFailed);
    line_.Send(kXAck);
    if (block_[0] == 0) return Finish(0);
    int opened = OpenAnnounced(dir);
    if (opened != 0) return Finish(opened);
    int outcome = ReceiveData();
    if (outcome != 0) return Finish(outcome);
  }
}

}  // namespace

TransferResult XYReceive(ByteLink& link, XYVariant variant, const std::string& path) {
  auto receiver = std::make_unique<Receiver>(link, variant);
  return variant == XYVariant::Ymodem ? receiver->ReceiveYmodem(path) : receiver->ReceiveXmodem(path);
}
