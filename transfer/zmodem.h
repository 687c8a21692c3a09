// The Zmodem engine: a batch download into the download directory and the
// upload of one file per call, over a byte link, reporting through the
// link's events.
#pragma once

#include <cstdint>
#include <string>

#include "transfer/transfer_events.h"

class ByteLink;

// Resume modes of a download.
constexpr int kResumeOff = 0, kResumeOn = 1, kResumeAsk = 2;

// Receives a batch of files: Complete when the batch ended normally.
TransferResult ZmodemReceive(ByteLink& link, const std::string& downloadDir, int32_t speed, bool crc32,
                             bool renameIfFat, bool renameDuplicates, const std::string& renameFormat,
                             int resumeMode);

// Sends one file; lastFile runs the closing exchange after it.  Complete
// when the file was sent or the receiver skipped it.
TransferResult ZmodemSendFile(ByteLink& link, const std::string& path, bool lastFile, int32_t speed, bool crc32,
                              bool resume);
