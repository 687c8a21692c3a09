// The Zmodem engine: a batch download into the download directory and the
// upload of one file per call, over the port driver, reporting through the
// transfer progress display.
#pragma once

#include <cstdint>
#include <string>

class ZByteLink;

// Resume modes of a download.
constexpr int kResumeOff = 0, kResumeOn = 1, kResumeAsk = 2;

// Receives a batch of files; 1 when the batch ended normally, 0 otherwise.
int ZmodemReceive(const std::string& downloadDir, int32_t speed, bool crc32, bool renameIfFat,
                  bool renameDuplicates, const std::string& renameFormat, int resumeMode);

// Sends one file; lastFile runs the closing exchange after it.  True when
// the file was sent (or the receiver skipped it).
bool ZmodemSendFile(const std::string& path, bool lastFile, int32_t speed, bool crc32, bool resume);

// The same two over any byte link (tests run them over memory).
int ZmodemReceiveOver(ZByteLink& link, const std::string& downloadDir, int32_t speed, bool crc32,
                      bool renameIfFat, bool renameDuplicates, const std::string& renameFormat,
                      int resumeMode);
bool ZmodemSendFileOver(ZByteLink& link, const std::string& path, bool lastFile, int32_t speed,
                        bool crc32, bool resume);

// Asks whether a partial download of name should be continued.  The default
// shows a pop-up and reads Y or N from the keyboard.
bool AskResume(const std::string& name);
