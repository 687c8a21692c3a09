// The Zmodem sender of the X/Ymodem engine: a Ymodem upload whose receiver
// answered with a Zmodem header sends its whole batch this way, each file
// with the information the Ymodem header block would have carried.  Always
// CRC-16, 1,024-byte subpackets (fewer when the receiver's buffer is
// smaller), ZCRCW windows over the receiver's buffer, the block halved after
// repeated requests for the same position, and its own closing exchange.
#pragma once

#include <cstdint>
#include <cstdio>

#include "transfer/zmodem_frames.h"

class XYZmodemSender {
 public:
  // Outcomes of SendFile besides ZSKIP.
  static constexpr int kSent = 0, kFailed = -1, kCancelled = kZCancelled;

  // The framer must be the X/Ymodem engine's (ZUser::XYEngine).
  explicit XYZmodemSender(ZFramer& framer);

  // After the receiver's first '*': the rest of its ZRINIT and our ZSINIT.
  // True when the receiver acknowledged.
  bool Start();
  // One file: `info` is the name, a NUL, the size text and its NUL; `file`
  // is open at its start.  kSent, ZSKIP, kFailed or kCancelled.
  int SendFile(const uint8_t* info, int length, std::FILE* file);
  // The closing exchange after the last file.
  void Finish();

  int blockLength() const { return blockLength_; }
  int receiverBuffer() const { return receiverBuffer_; }

 private:
  // A header; the hunt's failures (ERROR, TIMEOUT, ZNAK, ZCAN) are shown by
  // name and counted.
  int ReadHeader(uint8_t header[4]);
  bool SendInit();
  int SendData();
  // Reads the receiver's headers until one decides: ZRINIT, ZSKIP, ZACK,
  // ZRPOS, kFailed or kCancelled.
  int Resync(bool acceptAcks);
  // Bytes that wait after a subpacket: 0 to go on, or a header read
  // because of them (through Resync with acknowledgements accepted).
  int CheckReplies();
  // After a ZCRCW or an interrupted frame: 0 to send the next frame, or
  // the file's outcome.
  int WaitAfterWindow();
  bool Seek(long position);

  ZFramer& f_;
  std::FILE* file_ = nullptr;
  uint8_t receiverFlags_ = 0;
  int receiverBuffer_ = 10240;
  int blockLength_ = 128;
  long txPosition_ = 0;
  long lastAcked_ = 0;
  long lastSync_ = -1;
  int repeatedSyncs_ = 0;
  long bufferedFrom_ = -1;  // where the block in block_ was read from
  int bufferedLength_ = 0;
  bool reuse_ = false;
  int garbage_ = 0;
  uint8_t block_[kZMaxSubpacket];
};
