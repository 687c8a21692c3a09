// The telnet codec: the receiving parser with its option state machines and
// the sending side's IAC doubling and CR rules.
#include "platform/telnet.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace telnet;

TelnetCodec::TelnetCodec(std::string_view terminalType, int columns, int rows) : columns_(0), rows_(0) {
  SetTerminal(terminalType, columns, rows);
}

TelnetCodec TelnetCodec::Server() {
  TelnetCodec codec;
  codec.server_ = true;
  codec.columns_ = codec.rows_ = 0;
  codec.type_.clear();
  return codec;
}

std::string TelnetCodec::Start() {
  std::string out;
  struct Offer {
    uint8_t option;
    bool local;
  };
  constexpr Offer kClientOffers[] = {
      {kSga, false}, {kBinary, false}, {kBinary, true}, {kTtype, true}, {kNaws, true},
  };
  constexpr Offer kServerOffers[] = {
      {kEcho, true}, {kSga, true}, {kBinary, true}, {kBinary, false}, {kTtype, false}, {kNaws, false},
  };
  for (const Offer& offer : server_ ? std::span<const Offer>(kServerOffers) : std::span<const Offer>(kClientOffers)) {
    State& state = offer.local ? us_[offer.option] : him_[offer.option];
    if (state != State::No) continue;
    state = State::WantYes;
    Send(offer.local ? kWill : kDo, offer.option, &out);
  }
  return out;
}

bool TelnetCodec::Enabled(uint8_t option, bool local) const {
  return (local ? us_[option] : him_[option]) == State::Yes;
}

bool TelnetCodec::Agreeable(uint8_t option, bool local) const {
  if (server_) {
    if (local) return option == kBinary || option == kEcho || option == kSga;
    return option == kBinary || option == kSga || option == kTtype || option == kNaws;
  }
  if (local) return option == kBinary || option == kSga || option == kTtype || option == kNaws;
  return option == kBinary || option == kEcho || option == kSga;
}

bool TelnetCodec::Budget(uint8_t option) {
  if (replies_[option] >= kTelnetRepliesPerOption) return false;
  ++replies_[option];
  return true;
}

void TelnetCodec::Send(uint8_t verb, uint8_t option, std::string* out) {
  const char bytes[3] = {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
  out->append(bytes, 3);
}

namespace {
// One byte of a subnegotiation's value: IAC doubled.
void AppendSbByte(std::string* out, uint8_t byte) {
  out->push_back(static_cast<char>(byte));
  if (byte == kIac) out->push_back(static_cast<char>(kIac));
}
void AppendSbEnd(std::string* out) {
  out->push_back(static_cast<char>(kIac));
  out->push_back(static_cast<char>(kSe));
}
}  // namespace

void TelnetCodec::AppendNaws(std::string* out) const {
  out->push_back(static_cast<char>(kIac));
  out->push_back(static_cast<char>(kSb));
  out->push_back(static_cast<char>(kNaws));
  for (int value : {columns_, rows_}) {
    AppendSbByte(out, static_cast<uint8_t>(value >> 8));
    AppendSbByte(out, static_cast<uint8_t>(value & 0xFF));
  }
  AppendSbEnd(out);
}

void TelnetCodec::AppendTerminalType(std::string* out) const {
  out->push_back(static_cast<char>(kIac));
  out->push_back(static_cast<char>(kSb));
  out->push_back(static_cast<char>(kTtype));
  out->push_back(static_cast<char>(kTtypeIs));
  for (char c : type_) AppendSbByte(out, static_cast<uint8_t>(c));
  AppendSbEnd(out);
}

std::string TelnetCodec::SetTerminal(std::string_view terminalType, int columns, int rows) {
  type_ = std::string(terminalType.substr(0, kTelnetTerminalTypeMax));
  columns = std::clamp(columns, 0, 0xFFFF);
  rows = std::clamp(rows, 0, 0xFFFF);
  std::string out;
  if (columns == columns_ && rows == rows_) return out;
  columns_ = columns;
  rows_ = rows;
  if (us_[kNaws] == State::Yes) AppendNaws(&out);
  return out;
}

// One option command from the far side, through the RFC 1143 states of the
// side it concerns (DO/DONT: ours, WILL/WONT: the far side's).
void TelnetCodec::Command(uint8_t verb, uint8_t option, std::string* replies) {
  const bool local = verb == kDo || verb == kDont;
  const bool enable = verb == kDo || verb == kWill;
  const uint8_t agree = local ? kWill : kDo;
  const uint8_t refuse = local ? kWont : kDont;
  State& state = local ? us_[option] : him_[option];
  const bool naws = local && option == kNaws;
  if (enable) {
    switch (state) {
      case State::No:
        if (!Budget(option)) break;  // a flood: passed over, the option stays off
        if (Agreeable(option, local)) {
          state = State::Yes;
          Send(agree, option, replies);
          if (naws) AppendNaws(replies);
        } else {
          Send(refuse, option, replies);
        }
        break;
      case State::Yes: break;
      case State::WantNo: state = State::No; break;  // our DONT/WONT answered wrongly: it stays off
      case State::WantYes:
        state = State::Yes;  // our request agreed
        if (naws) AppendNaws(replies);
        break;
    }
    // A server asks a client that agreed to tell its terminal type for it.
    if (server_ && !local && option == kTtype && state == State::Yes && !ttypeAsked_) {
      ttypeAsked_ = true;
      const char send[] = {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kTtype),
                           static_cast<char>(kTtypeSend), static_cast<char>(kIac), static_cast<char>(kSe)};
      replies->append(send, sizeof send);
    }
  } else {
    switch (state) {
      case State::No: break;
      case State::Yes:
        state = State::No;
        if (Budget(option)) Send(refuse, option, replies);
        break;
      case State::WantNo:
      case State::WantYes: state = State::No; break;
    }
  }
}

void TelnetCodec::EndSubnegotiation(std::string* replies) {
  if (sbOverflow_ || sb_.size() < 2) return;
  const uint8_t option = static_cast<uint8_t>(sb_[0]);
  if (server_) {
    if (option == kNaws && sb_.size() == 5 && him_[kNaws] == State::Yes) {
      auto byte = [&](size_t i) { return static_cast<uint8_t>(sb_[i]); };
      columns_ = byte(1) << 8 | byte(2);
      rows_ = byte(3) << 8 | byte(4);
      ++peerChanges_;
    } else if (option == kTtype && static_cast<uint8_t>(sb_[1]) == kTtypeIs && him_[kTtype] == State::Yes) {
      // Kept to the characters a terminal type name is made of, lower case.
      type_.clear();
      for (size_t i = 2; i < sb_.size() && type_.size() < kTelnetTerminalTypeMax; ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(sb_[i])));
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '+') type_ += c;
      }
      ++peerChanges_;
    }
    return;
  }
  if (option == kTtype && static_cast<uint8_t>(sb_[1]) == kTtypeSend && us_[kTtype] == State::Yes && Budget(kTtype))
    AppendTerminalType(replies);
}

namespace {
// Copies src to dst up to the first IAC (or, when `cr`, CR); the count
// copied.  Sixteen bytes at a time where the processor allows; dst must
// have room for n bytes.
inline size_t CopyPlain(const uint8_t* src, size_t n, char* dst, bool cr) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i iacs = _mm_set1_epi8(static_cast<char>(kIac));
  const __m128i crs = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i hit = _mm_cmpeq_epi8(v, iacs);
    if (cr) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, crs));
    // The whole block is stored: dst has room for all of src, and what
    // follows a special byte is written again after it is dealt with.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask) return i + static_cast<unsigned>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i) {
    uint8_t b = src[i];
    if (b == kIac || (cr && b == '\r')) break;
    dst[i] = static_cast<char>(b);
  }
  return i;
}

// The position of the next `byte` at or after `from`, or `length`.
size_t Next(const uint8_t* data, size_t from, size_t length, uint8_t byte) {
  const void* at = std::memchr(data + from, byte, length - from);
  return at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - data) : length;
}

// Finds the next IAC and, when `cr`, the next CR, remembering each until the
// scan passes it, so a run costs one search of each kind.
class SpecialScan {
 public:
  SpecialScan(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  size_t From(size_t r, bool cr) {
    if (iacAt_ < r || iacAt_ == kUnknown) iacAt_ = Next(data_, r, length_, kIac);
    if (!cr) return iacAt_;
    if (crAt_ < r || crAt_ == kUnknown) crAt_ = Next(data_, r, length_, '\r');
    return std::min(iacAt_, crAt_);
  }

 private:
  static constexpr size_t kUnknown = static_cast<size_t>(-1);
  const uint8_t* data_;
  size_t length_;
  size_t iacAt_ = kUnknown, crAt_ = kUnknown;
};
}  // namespace

size_t TelnetCodec::FromNetwork(const uint8_t* data, size_t length, std::string* out, std::string* replies) {
  // The data never outgrows what came: room for all of it, cut back after.
  const size_t before = out->size();
  out->resize(before + length);
  char* dst = out->data() + before;
  size_t r = 0, w = 0;
  auto keepSb = [this](uint8_t byte) {
    if (sb_.size() < kTelnetSubnegotiationMax)
      sb_.push_back(static_cast<char>(byte));
    else
      sbOverflow_ = true;
  };
  auto startSb = [this] {
    sb_.clear();
    sbOverflow_ = false;
  };
  while (r < length) {
    if (parse_ == Parse::Data) {
      // Data moves in runs up to the next IAC (and, not binary, the next
      // CR); a doubled IAC, CR NUL and CR LF within the read stay in the run.
      // The mode may change at any command, so it is asked afresh after one.
      const bool binary = BinaryIn();
      if (crSeen_) {
        crSeen_ = false;
        if (!binary && data[r] == 0) {  // a NUL after a CR is the CR's padding
          ++r;
          continue;
        }
      }
      for (;;) {
        size_t plain = CopyPlain(data + r, length - r, dst + w, !binary);
        w += plain;
        r += plain;
        if (r == length) break;
        if (data[r] == kIac) {
          if (r + 1 < length && data[r + 1] == kIac) {  // a doubled IAC: one 0xFF
            dst[w++] = static_cast<char>(kIac);
            r += 2;
            continue;
          }
          ++r;
          parse_ = Parse::Iac;
          break;
        }
        dst[w++] = '\r';
        if (++r == length) {
          crSeen_ = true;  // its NUL may come with the next read
          break;
        }
        if (data[r] == 0) ++r;
      }
      continue;
    }
    uint8_t b = data[r++];
    switch (parse_) {
      case Parse::Data: break;
      case Parse::Iac:
        if (b == kIac) {
          dst[w++] = static_cast<char>(kIac);
          crSeen_ = false;
          parse_ = Parse::Data;
        } else if (b >= kWill) {
          verb_ = b;
          parse_ = Parse::Verb;
        } else if (b == kSb) {
          startSb();
          parse_ = Parse::SbData;
        } else {
          parse_ = Parse::Data;  // NOP, DM, GA, AYT and the rest: nothing to do for a client line
        }
        break;
      case Parse::Verb:
        Command(verb_, b, replies);
        parse_ = Parse::Data;
        break;
      case Parse::SbData:
        if (b == kIac)
          parse_ = Parse::SbIac;
        else
          keepSb(b);
        break;
      case Parse::SbIac:
        if (b == kIac) {
          keepSb(kIac);
          parse_ = Parse::SbData;
        } else if (b == kSe) {
          EndSubnegotiation(replies);
          startSb();
          parse_ = Parse::Data;
        } else if (b >= kWill) {
          // A command inside a subnegotiation: it was cut short; drop it and take the command.
          startSb();
          verb_ = b;
          parse_ = Parse::Verb;
        } else if (b == kSb) {
          startSb();
          parse_ = Parse::SbData;
        } else {
          startSb();
          parse_ = Parse::Data;
        }
        break;
    }
  }
  out->resize(before + w);
  return w;
}

void TelnetCodec::ToNetwork(const uint8_t* data, size_t length, std::string* out) {
  const bool binary = BinaryOut();
  SpecialScan scan(data, length);
  size_t i = 0;
  while (i < length) {
    size_t end = scan.From(i, !binary);
    if (end == length) {
      out->append(reinterpret_cast<const char*>(data + i), length - i);
      break;
    }
    out->append(reinterpret_cast<const char*>(data + i), end + 1 - i);
    i = end + 1;
    if (data[end] == kIac)
      out->push_back(static_cast<char>(kIac));
    else if (i == length || data[i] != '\n')
      out->push_back('\0');  // a CR alone goes as CR NUL
  }
}
