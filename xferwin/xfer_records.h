// The reading side of the transfer status records: the reader thread's state
// for one connection, the records taken from the bytes waiting, and the
// display update that decides what the window is told.  Plain C++, no Qt, so
// that tables of byte streams can test it without sockets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the reader tells the window; each is one message posted to the
// window's mailbox and delivered to the dialog slot of the same name.
enum class XferMsg {
  Percent,   // the slider arm moves to `percent`
  FileName,  // the file name text becomes `text`
  Bytes,     // the bytes text
  Time,      // the time and rate text
  Message,   // the messages and errors text
  Title,     // the window title
  Clear,     // all texts and the title empty, the slider at 0
};

struct XferPost {
  XferMsg msg;
  int64_t percent = 0;  // bytes past the size give more than 100
  std::string text;
  bool operator==(const XferPost&) const = default;
};

// The WhichMsg bits: which displayed items changed since the last update.
enum : uint32_t {
  kXferName = 0x02,
  kXferSize = 0x04,
  kXferBytes = 0x08,
  kXferRate = 0x10,
  kXferTime = 0x20,
  kXferError = 0x40,
  kXferAll = 0x7E,
};

inline constexpr const char* kXferTitle = "Kestrune 2.1 File Transfer";
inline constexpr const char* kXferNoErrors = "No errors have occured";
inline constexpr const char* kXferWaiting = "Waiting for pipe";
inline constexpr const char* kXferNoFile = "No file being transfered";

// The values of one connection, cleared when a connection is tried.
struct XferConnection {
  std::string fileName;
  std::string fileError;
  int32_t fileSize = 0;
  int32_t bytesXfered = 0;
  int32_t cps = 0;
  int32_t time1 = 0;  // whole minutes left
  int32_t time2 = 0;  // tenths of a minute
  uint32_t whichMsg = 0;
};

class XferRecords {
 public:
  // A new connection is tried: its values start cleared.  The percentage
  // and title last shown are the window's and stay.
  void NewConnection() { conn_ = XferConnection{}; }

  // Takes whole records from the front of `waiting` (the bytes received and
  // not yet read) while more than two bytes wait; a record whose payload has
  // not all arrived stays until it has.  Once at most two bytes wait, the
  // items that changed are added to `posts` (the display update).
  void Take(std::string& waiting, std::vector<XferPost>& posts);

  const XferConnection& connection() const { return conn_; }
  int64_t percent() const { return percent_; }

 private:
  void Apply(char tag, const char* payload);
  void Clear(const std::string& name);
  void Update(std::vector<XferPost>& posts);

  XferConnection conn_;
  int64_t percent_ = 0;  // the percentage last shown
  std::string title_;     // the title last shown (the window starts with none)
};

// The percentage of a file: bytes * 100 / (size + 1) in 64 bits; false
// (nothing to show) for a named file of unknown size (0) or a size that
// leaves no divisor.
bool XferPercent(const XferConnection& c, int64_t* percent);
