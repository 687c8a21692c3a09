// The AT command set of the virtual modem, its result texts, dial strings
// and the escape watch.
#include "platform/hayes_commands.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Register values after Z and &F.
constexpr int kDefaultRegisters[kHayesRegisterCount] = {
    0,   // S0 rings before answering (no calls come in)
    0,   // S1 rings counted
    43,  // S2 escape character '+'
    13,  // S3 end of a command line (CR)
    10,  // S4 line feed of the result texts
    8,   // S5 backspace
    2,   // S6 wait for dial tone, seconds
    50,  // S7 wait for carrier, seconds: the time-out of a dial
    2,   // S8 comma pause, seconds
    6,   // S9 carrier detect time, tenths
    14,  // S10 carrier loss time, tenths
    95,  // S11 tone duration, milliseconds
    50,  // S12 escape guard time, fiftieths of a second
};

// Dial strings written with a prefix: the prefix, the kind it leads to,
// the port taken when the string names none and whether the call speaks
// telnet.
struct DialScheme {
  std::string_view prefix;
  DialKind kind;
  uint16_t defaultPort;
  bool telnet;
};
constexpr DialScheme kDialSchemes[] = {
    {"tcp:", DialKind::Tcp, kDialDefaultPort, false},
    {"telnet:", DialKind::Tcp, kDialDefaultPort, true},
    {"ssh:", DialKind::Ssh, kDialSshPort, false},
};

constexpr size_t kUnixPathMax = 107;  // what fits a Unix-domain socket address

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

const DialScheme* SchemeOf(std::string_view dial) {
  for (const DialScheme& scheme : kDialSchemes)
    if (StartsWithNoCase(dial, scheme.prefix)) return &scheme;
  return nullptr;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool ParsePort(std::string_view text, uint16_t* port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// Host names and numeric addresses: letters, digits, '.', '-', '_', and ':'
// and '%' for IPv6 addresses with a scope.
bool ValidHost(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' && c != ':' && c != '%')
      return false;
  return true;
}

// *portGiven tells whether the text named a port.
DialTarget ParseHostPort(std::string_view text, uint16_t defaultPort, bool* portGiven) {
  DialTarget target;
  std::string_view host = text;
  uint16_t port = defaultPort;
  *portGiven = false;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return target;
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), &port))) return target;
    *portGiven = !rest.empty();
  } else {
    size_t colon = text.find(':');
    // One colon separates the port; more than one is an IPv6 address alone.
    if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
      host = text.substr(0, colon);
      if (!ParsePort(text.substr(colon + 1), &port)) return target;
      *portGiven = true;
    }
  }
  if (!ValidHost(host)) return target;
  target.kind = DialKind::Tcp;
  target.host = std::string(host);
  target.port = port;
  return target;
}

bool OnlyOf(std::string_view text, std::string_view allowed) {
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && allowed.find(c) == std::string_view::npos) return false;
  return true;
}

// An IPv6 address as the ssh client takes it: hex digits, ':' and '.' (an
// IPv4 tail), at least one ':'.
bool SshIpv6(std::string_view host) {
  if (host.find(':') == std::string_view::npos) return false;
  for (char c : host)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  return true;
}

// "[user@]host[:port]", "[user@][v6][:port]" or "[user@]v6" after "ssh:".
DialTarget ParseSsh(std::string_view text) {
  DialTarget target;
  std::string_view user, host = text;
  uint16_t port = kDialSshPort;
  size_t at = text.find('@');
  if (at != std::string_view::npos) {
    user = text.substr(0, at);
    host = text.substr(at + 1);
    if (user.empty() || user.front() == '-' || !OnlyOf(user, "._-")) return target;
  }
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return target;
    std::string_view rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1), &port))) return target;
    if (!SshIpv6(host)) return target;
  } else {
    size_t colon = host.find(':');
    // One colon separates the port; more than one is an IPv6 address alone.
    if (colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos) {
      if (!ParsePort(host.substr(colon + 1), &port)) return target;
      host = host.substr(0, colon);
    }
    if (host.find(':') != std::string_view::npos ? !SshIpv6(host) : !OnlyOf(host, ".-")) return target;
  }
  if (host.empty() || host.front() == '-') return target;
  target.kind = DialKind::Ssh;
  target.user = std::string(user);
  target.host = std::string(host);
  target.port = port;
  return target;
}

std::string_view ResultWord(HayesResult result) {
  switch (result) {
    case HayesResult::Ok: return "OK";
    case HayesResult::Connect: return "CONNECT";
    case HayesResult::Ring: return "RING";
    case HayesResult::NoCarrier: return "NO CARRIER";
    case HayesResult::Error: return "ERROR";
    case HayesResult::NoDialtone: return "NO DIALTONE";
    case HayesResult::Busy: return "BUSY";
    case HayesResult::NoAnswer: return "NO ANSWER";
  }
  return "ERROR";
}

// Reads the digits at *i (at most four are taken as the value; more make it
// out of every range).  False when there are none.
bool ReadNumber(const std::string& line, size_t* i, int* value) {
  size_t start = *i;
  int v = 0;
  while (*i < line.size() && line[*i] >= '0' && line[*i] <= '9') {
    if (v < 100000) v = v * 10 + (line[*i] - '0');
    ++*i;
  }
  *value = v;
  return *i > start;
}

DialTarget ParseTarget(std::string_view dial) {
  DialTarget target;
  if (dial.empty()) return target;
  // "telnet:" before a socket path: the local end speaks telnet.
  if (StartsWithNoCase(dial, "telnet:") && dial.size() > 7 && (dial[7] == '/' || dial[7] == '.')) {
    target = ParseTarget(dial.substr(7));
    target.telnet = target.kind == DialKind::UnixSocket;
    return target;
  }
  if (dial.front() == '/' || dial.front() == '.') {
    if (dial.size() > kUnixPathMax) return target;
    target.kind = DialKind::UnixSocket;
    target.path = std::string(dial);
    return target;
  }
  if (const DialScheme* scheme = SchemeOf(dial)) {
    std::string_view rest = dial.substr(scheme->prefix.size());
    bool portGiven = false;
    switch (scheme->kind) {
      case DialKind::Tcp:
        target = ParseHostPort(rest, scheme->defaultPort, &portGiven);
        target.telnet = target.kind == DialKind::Tcp && scheme->telnet;
        return target;
      case DialKind::Ssh: return ParseSsh(rest);
      default: return target;
    }
  }
  // A host alone is the telnet port, and speaks telnet; with a port it is raw.
  bool portGiven = false;
  target = ParseHostPort(dial, kDialDefaultPort, &portGiven);
  target.telnet = target.kind == DialKind::Tcp && !portGiven;
  return target;
}

}  // namespace

DialTarget HayesParseDialString(std::string_view dial) {
  dial = Trim(dial);
  // The line's character set, when given, comes first; without it an ssh
  // call (a modern system's shell) is UTF-8 and every other call code page 437.
  std::optional<bool> utf8;
  for (auto [prefix, isUtf8] : {std::pair{"utf8:", true}, {"utf-8:", true}, {"cp437:", false}}) {
    std::string_view p(prefix);
    if (StartsWithNoCase(dial, p)) {
      utf8 = isUtf8;
      dial = dial.substr(p.size());
      break;
    }
  }
  DialTarget target = ParseTarget(dial);
  target.utf8 = utf8.value_or(target.kind == DialKind::Ssh);
  return target;
}

HayesCommands::HayesCommands(std::string name) : name_(std::move(name)) { Reset(); }

void HayesCommands::Reset() {
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  resultLevel_ = 4;
  dtrMode_ = 2;
  currentRegister_ = 0;
  for (int n = 0; n < kHayesRegisterCount; ++n) registers_[n] = kDefaultRegisters[n];
}

HayesReply HayesCommands::Feed(uint8_t byte) {
  HayesReply reply;
  if (echo_) reply.text.push_back(static_cast<char>(byte));
  // Commands are recognised on seven bits, whatever parity the terminal sends.
  char c = static_cast<char>(byte & 0x7F);
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  switch (collect_) {
    // Waiting for the A of "AT" or "A/"; everything else is passed over.
    case Collect::Idle:
      if (upper == 'A') collect_ = Collect::SawA;
      break;
    // After the A: T starts a command line, / repeats the last one.
    case Collect::SawA:
      if (upper == 'T') {
        collect_ = Collect::Line;
        line_.clear();
      } else if (c == '/') {
        collect_ = Collect::Idle;
        ExecuteLine(lastLine_, &reply);
      } else if (upper != 'A') {
        collect_ = Collect::Idle;
      }
      break;
    // Collecting the line up to S3; S5 takes back a character (and the T).
    case Collect::Line:
      if (c == (registers_[3] & 0x7F)) {
        collect_ = Collect::Idle;
        if (line_.size() > kHayesLineMax) {
          reply.text += ResultText(HayesResult::Error);
        } else {
          lastLine_ = line_;
          ExecuteLine(line_, &reply);
        }
      } else if (c == (registers_[5] & 0x7F)) {
        if (line_.empty())
          collect_ = Collect::SawA;
        else
          line_.pop_back();
      } else if (static_cast<unsigned char>(c) >= 32 && line_.size() <= kHayesLineMax) {
        line_.push_back(c);
      }
      break;
  }
  return reply;
}

void HayesCommands::ExecuteLine(const std::string& line, HayesReply* reply) {
  HayesResult result = HayesResult::Ok;
  size_t i = 0;
  // Takes an optional number at i within 0..max; false (an ERROR) otherwise.
  auto option = [&](int max, int* value) {
    ReadNumber(line, &i, value);
    return *value <= max;
  };
  while (i < line.size() && result == HayesResult::Ok) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    int n = 0;
    switch (c) {
      case ' ': break;
      case 'A':  // answer: no call ever comes in
        reply->text += ResultText(HayesResult::NoCarrier);
        return;
      case 'D': {  // dial: the rest of the line, after a T or P modifier
        std::string_view dial = Trim(std::string_view(line).substr(i));
        if (!dial.empty() && (std::toupper(static_cast<unsigned char>(dial.front())) == 'T' ||
                              std::toupper(static_cast<unsigned char>(dial.front())) == 'P') &&
            !SchemeOf(dial))
          dial = Trim(dial.substr(1));
        if (HayesParseDialString(dial).kind == DialKind::Invalid) {
          result = HayesResult::Error;
          break;
        }
        reply->hangUp = reply->hangUp || connectionHeld_;
        reply->action = HayesAction::Dial;
        reply->dialString = std::string(dial);
        return;
      }
      case 'E':
        if (!option(1, &n)) {
          result = HayesResult::Error;
          break;
        }
        echo_ = n == 1;
        break;
      case 'Q':
        if (!option(1, &n)) {
          result = HayesResult::Error;
          break;
        }
        quiet_ = n == 1;
        break;
      case 'V':
        if (!option(1, &n)) {
          result = HayesResult::Error;
          break;
        }
        verbose_ = n == 1;
        break;
      case 'X':
        if (!option(4, &n)) {
          result = HayesResult::Error;
          break;
        }
        resultLevel_ = n;
        break;
      // Speaker, line and protocol choices of a telephone modem: taken and
      // left without effect.
      case 'M':
      case 'L':
        if (!option(3, &n)) result = HayesResult::Error;
        break;
      case 'B':
      case 'N':
        if (!option(1, &n)) result = HayesResult::Error;
        break;
      case 'W':
        if (!option(2, &n)) result = HayesResult::Error;
        break;
      case 'P':
      case 'T':
        break;
      case 'H':
        if (!option(0, &n)) {
          result = HayesResult::Error;
          break;
        }
        reply->hangUp = true;
        break;
      case 'I':
        if (!option(1, &n)) {
          result = HayesResult::Error;
          break;
        }
        reply->text += InfoText(n == 0 ? std::string_view(kHayesIdentity) : std::string_view(name_));
        break;
      case 'O':
        if (!option(1, &n)) {
          result = HayesResult::Error;
          break;
        }
        if (!connectionHeld_ || reply->hangUp) {
          reply->text += ResultText(HayesResult::NoCarrier);
          return;
        }
        reply->action = HayesAction::GoOnline;
        reply->text += ResultText(HayesResult::Connect);
        return;
      case 'S':
        if (!ReadNumber(line, &i, &n) || n >= kHayesRegisterCount) {
          result = HayesResult::Error;
          break;
        }
        currentRegister_ = n;
        break;
      case '?': {
        char value[8];
        std::snprintf(value, sizeof value, "%03d", registers_[currentRegister_]);
        reply->text += InfoText(value);
        break;
      }
      case '=':
        if (!option(255, &n)) {
          result = HayesResult::Error;
          break;
        }
        registers_[currentRegister_] = n;
        break;
      case 'Z':  // the factory settings, the call dropped; the rest of the line is not read
        if (!option(1, &n)) {
          result = HayesResult::Error;
          break;
        }
        Reset();
        reply->hangUp = true;
        reply->text += ResultText(HayesResult::Ok);
        return;
      case '&': {
        char what = i < line.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++]))) : '\0';
        switch (what) {
          case 'F':
            if (!option(0, &n)) result = HayesResult::Error;
            Reset();
            break;
          case 'D':
            if (!option(3, &n)) {
              result = HayesResult::Error;
              break;
            }
            dtrMode_ = n;
            break;
          // Carrier and DSR reporting, flow control, the stored profile:
          // taken and left without effect (there is nothing to store).
          case 'C':
          case 'S':
          case 'W':
          case 'Y':
            if (!option(1, &n)) result = HayesResult::Error;
            break;
          case 'K':
            if (!option(6, &n)) result = HayesResult::Error;
            break;
          default: result = HayesResult::Error; break;
        }
        break;
      }
      default: result = HayesResult::Error; break;
    }
  }
  reply->text += ResultText(result);
}

std::string HayesCommands::InfoText(std::string_view text) const {
  std::string cr(1, static_cast<char>(registers_[3])), lf(1, static_cast<char>(registers_[4]));
  std::string out;
  if (verbose_) out += cr + lf;
  out += text;
  out += cr + lf;
  return out;
}

int HayesCommands::ConnectNumber() const {
  switch (speed_) {
    case 1200: return 5;
    case 2400: return 10;
    case 4800: return 11;
    case 9600: return 12;
    case 7200: return 13;
    case 12000: return 14;
    case 14400: return 15;
    case 19200: return 16;
    case 38400: return 17;
    case 57600: return 18;
    case 115200: return 19;
    default: return 1;
  }
}

std::string HayesCommands::ResultText(HayesResult result) const {
  if (quiet_) return "";
  // The lower X levels tell less: X0 and X1 no busy or dial tone, X0 no
  // speed and no missing answer, X2 no busy, X3 no dial tone.
  if ((result == HayesResult::Busy && resultLevel_ < 3) ||
      (result == HayesResult::NoDialtone && (resultLevel_ < 2 || resultLevel_ == 3)) ||
      (result == HayesResult::NoAnswer && resultLevel_ == 0))
    result = HayesResult::NoCarrier;
  std::string cr(1, static_cast<char>(registers_[3])), lf(1, static_cast<char>(registers_[4]));
  bool withSpeed = result == HayesResult::Connect && resultLevel_ > 0 && speed_ > 0;
  if (!verbose_) {
    int number = withSpeed ? ConnectNumber() : static_cast<int>(result);
    return std::to_string(number) + cr;
  }
  std::string text = cr + lf + std::string(ResultWord(result));
  if (withSpeed) text += " " + std::to_string(speed_);
  return text + cr + lf;
}

void HayesEscapeWatch::Start(uint32_t nowMs) {
  last_ = nowMs;
  count_ = 0;
}

void HayesEscapeWatch::Data(const uint8_t* data, size_t length, uint32_t nowMs, uint8_t escapeChar, int guardMs) {
  constexpr int kTickMs = 20;
  for (size_t k = 0; k < length; ++k) {
    int gap = static_cast<int>(nowMs - last_);
    bool silenceBefore = guardMs == 0 || gap + kTickMs >= guardMs;
    bool closeEnough = guardMs == 0 || gap < guardMs;
    if (escapeChar > 127 || data[k] != escapeChar)
      count_ = 0;
    else if ((count_ == 1 || count_ == 2) && closeEnough)
      ++count_;
    else
      count_ = silenceBefore ? 1 : 0;
    last_ = nowMs;
    // The bytes after the first have no silence before them, so once the
    // count is 0 no later byte of this run can raise it: the rest is data.
    if (count_ == 0 && guardMs > kTickMs) break;
  }
}

int HayesEscapeWatch::Pending(uint32_t nowMs, int guardMs) const {
  if (count_ != 3) return -1;
  int left = guardMs - static_cast<int>(nowMs - last_);
  return left > 0 ? left : 0;
}
