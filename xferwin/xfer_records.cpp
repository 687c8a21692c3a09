// The transfer status records as the window's reader takes them.
#include "xferwin/xfer_records.h"

#include <cstdio>
#include <cstring>

#include "port/status_records.h"

namespace {

int32_t Number(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return static_cast<int32_t>(v);
}

// A text field: up to its first NUL, never past the field.
std::string Text(const char* p) { return std::string(p, strnlen(p, kStatusTextField)); }

}  // namespace

bool XferPercent(const XferConnection& c, int64_t* percent) {
  if (c.fileSize == 0 && !c.fileName.empty()) return false;
  const int64_t divisor = int64_t{c.fileSize} + 1;
  // A negative size is no size: the division would be by zero or turn the
  // sign.
  if (divisor <= 0) return false;
  *percent = int64_t{c.bytesXfered} * 100 / divisor;
  return true;
}

void XferRecords::Clear(const std::string& name) {
  conn_.fileName = name;
  conn_.fileError = kXferNoErrors;
  conn_.fileSize = conn_.bytesXfered = conn_.cps = conn_.time1 = conn_.time2 = 0;
  conn_.whichMsg = kXferAll;
}

void XferRecords::Apply(char tag, const char* p) {
  switch (tag) {
    case kStatusFileName:
      conn_.fileName = Text(p);
      if (conn_.fileName.empty()) Clear("");
      conn_.whichMsg |= kXferName;
      break;
    case kStatusFileSize:
      conn_.fileSize = Number(p);
      conn_.whichMsg |= kXferSize;
      break;
    case kStatusBytes:
      conn_.bytesXfered = Number(p);
      conn_.whichMsg |= kXferBytes;
      break;
    case kStatusRate:
      conn_.cps = Number(p);
      conn_.whichMsg |= kXferRate;
      break;
    case kStatusTime:
      conn_.time1 = Number(p);
      conn_.time2 = Number(p + 4);
      conn_.whichMsg |= kXferTime;
      break;
    case kStatusError:
      conn_.fileError = Text(p);
      conn_.whichMsg |= kXferError;
      break;
    case kStatusReset:
      Clear("");
      break;
    default:
      break;  // not a tag: the byte is dropped
  }
}

void XferRecords::Take(std::string& waiting, std::vector<XferPost>& posts) {
  size_t at = 0;
  while (waiting.size() - at > 2) {
    const char tag = waiting[at];
    const int length = StatusRecordPayload(tag);
    if (length < 0) {
      ++at;
      continue;
    }
    // The payload is read whole: until it has all come, nothing more is
    // read and the display waits with it.
    if (waiting.size() - at - 1 < static_cast<size_t>(length)) break;
    Apply(tag, waiting.data() + at + 1);
    at += 1 + static_cast<size_t>(length);
  }
  waiting.erase(0, at);
  if (waiting.size() <= 2 && conn_.whichMsg != 0) {
    Update(posts);
    conn_.whichMsg = 0;
  }
}

void XferRecords::Update(std::vector<XferPost>& posts) {
  const uint32_t w = conn_.whichMsg;
  char text[160];
  if (w & kXferName) posts.push_back({XferMsg::FileName, 0, conn_.fileName});
  if (w & kXferError) posts.push_back({XferMsg::Message, 0, conn_.fileError});
  if (w & (kXferSize | kXferBytes)) {
    std::snprintf(text, sizeof text, "Transferred %d of %d bytes", conn_.bytesXfered, conn_.fileSize);
    posts.push_back({XferMsg::Bytes, 0, text});
  }
  if (w & (kXferRate | kXferTime)) {
    std::snprintf(text, sizeof text, "Estimated %d.%d minutes left at %d CPS", conn_.time1, conn_.time2, conn_.cps);
    posts.push_back({XferMsg::Time, 0, text});
  }
  // The title follows the percentage and also a new file name: a name
  // cleared at the end of a transfer whose percentage had already dropped
  // to 0 must not stay in the title.
  int64_t p = 0;
  if (!XferPercent(conn_, &p)) return;
  if (p != percent_) {
    percent_ = p;
    posts.push_back({XferMsg::Percent, percent_, {}});
  } else if (!(w & kXferName)) {
    return;
  }
  std::string title = kXferTitle;
  if (!conn_.fileName.empty()) {
    std::snprintf(text, sizeof text, "%lld%% - ", static_cast<long long>(percent_));
    title = text + conn_.fileName;
  }
  if (title == title_) return;
  title_ = title;
  posts.push_back({XferMsg::Title, 0, title});
}
