// The virtual modem's command side as plain logic: command lines typed byte
// by byte and what comes back (echo, results, state, actions), dial strings
// read into targets, result texts at each setting, and the escape watch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/hayes_commands.h"

namespace {

// Feeds every byte of `typed`; the texts joined, the last action kept.
HayesReply Type(HayesCommands& modem, std::string_view typed) {
  // The texts are joined in order, hangUp stays set once any byte sets it, and the action and dial
  // string come from the last byte that gave an action.
  HayesReply all;
  for (char c : typed) {
    HayesReply r = modem.Feed(static_cast<uint8_t>(c));
    all.text += r.text;
    all.hangUp = all.hangUp || r.hangUp;
    if (r.action != HayesAction::None) {
      all.action = r.action;
      all.dialString = r.dialString;
    }
  }
  return all;
}

struct LineCase {
  const char* name;
  const char* before;  // typed first, its output not checked
  const char* typed;
  const char* expected;
};

// Each row of kLines is one test, named after its name field.
class HayesLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(HayesLines, AnswerAsExpected) {
  const LineCase& c = GetParam();
  // Every case gets a fresh modem at 38400, so settings typed in one case never carry into
  // another.
  HayesCommands modem("modem:lab");
  modem.SetLineSpeed(38400);
  Type(modem, c.before);
  HayesReply reply = Type(modem, c.typed);
  EXPECT_EQ(reply.text, c.expected);
  // None of these lines may dial, go online or hang up; only their text is checked.
  EXPECT_EQ(reply.action, HayesAction::None);
}

// With echo on, the typed line comes back first; verbose results are framed by CR LF, numeric ones
// are a digit and CR, so "ATV0\r" answers "0\r" and the bad "X9" answers "4\r". Defaults read back
// with three digits: S2 is 43, S7 and S12 are 50. S3, S4 and S5 replace the end-of-line, line-feed
// and backspace characters, and bytes with the top bit set count as their low seven bits.
const LineCase kLines[] = {
    {"PlainAt", "", "AT\r", "AT\r\r\nOK\r\n"},
    {"Reset", "ATE0V0\r", "ATZ\r", "\r\nOK\r\n"},  // no echo while Z is typed; its OK in words
    {"ResetAnswersInNewSettings", "ATV0\r", "ATZ\r", "ATZ\r\r\nOK\r\n"},
    {"EchoOffTakesEffectAfterItsLine", "", "ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
    {"NumericResults", "", "ATV0\rATX9\r", "ATV0\r0\rATX9\r4\r"},
    {"QuietKeepsInformation", "", "ATQ1\rATI\rATK\r", "ATQ1\rATI\r\r\nKestrune virtual modem\r\nATK\r"},
    {"IdentityAndName", "ATE0\r", "ATI1\r", "\r\nmodem:lab\r\n\r\nOK\r\n"},
    {"NumericInformation", "ATE0V0\r", "ATI0\r", "Kestrune virtual modem\r\n0\r"},
    {"UnknownIdentity", "ATE0\r", "ATI7\r", "\r\nERROR\r\n"},
    {"RegisterDefaults", "ATE0\r", "ATS7?S12?S2?\r", "\r\n050\r\n\r\n050\r\n\r\n043\r\n\r\nOK\r\n"},
    {"RegisterWriteAndRead", "ATE0\r", "ATS7=30S7?\r", "\r\n030\r\n\r\nOK\r\n"},
    {"CurrentRegister", "ATE0\r", "ATS9=7?\r", "\r\n007\r\n\r\nOK\r\n"},
    {"SeveralOnOneLineWithBlanks", "", "ATE0 V1 S7=30\rATS7?\r", "ATE0 V1 S7=30\r\r\nOK\r\n\r\n030\r\n\r\nOK\r\n"},
    {"FactorySettings", "ATE0S7=9X0\r", "AT&F\rATS7?\r", "\r\nOK\r\nATS7?\r\r\n050\r\n\r\nOK\r\n"},
    {"RegisterBeyondTwelve", "ATE0\r", "ATS13=1\r", "\r\nERROR\r\n"},
    {"RegisterValueTooLarge", "ATE0\r", "ATS7=256\rATS7?\r", "\r\nERROR\r\n\r\n050\r\n\r\nOK\r\n"},
    {"RegisterWithoutNumber", "ATE0\r", "ATS=3\r", "\r\nERROR\r\n"},
    {"OptionOutOfRange", "ATE0\r", "ATE2\rATV3\rATH1\rAT&D4\r",
     "\r\nERROR\r\n\r\nERROR\r\n\r\nERROR\r\n\r\nERROR\r\n"},
    {"UnknownCommands", "ATE0\r", "ATK\rAT&Q\rAT&\rAT*\r", "\r\nERROR\r\n\r\nERROR\r\n\r\nERROR\r\n\r\nERROR\r\n"},
    {"ErrorStopsTheLineButKeepsWhatCameBefore", "", "ATV0KE0\rAT\r", "ATV0KE0\r4\rAT\r0\r"},
    {"TelephoneSettingsTaken", "ATE0\r", "ATM1L2X4B0N1W1&C1&D2&K3&S0&W0&Y0PT\r", "\r\nOK\r\n"},
    {"LowerCase", "", "ate0\r", "ate0\r\r\nOK\r\n"},
    {"TextBeforeAtIgnored", "", "hello\rxAT\r", "hello\rxAT\r\r\nOK\r\n"},
    {"LoneCarriageReturns", "", "\r\r", "\r\r"},
    {"Backspace", "", "ATEX\b0\rAT\r", "ATEX\b0\r\r\nOK\r\n\r\nOK\r\n"},
    {"BackspaceOverTheT", "ATE0\r", "AT\b\bAT\r", "\r\nOK\r\n"},
    {"RepeatLast", "ATE0\r", "ATS7=40S7?\rA/", "\r\n040\r\n\r\nOK\r\n\r\n040\r\n\r\nOK\r\n"},
    {"OtherEndOfLine", "ATE0\r", "ATS3=33\rAT!", "!\nOK!\n!\nOK!\n"},
    {"OtherLineFeed", "ATE0S4=64\r", "AT\r", "\r@OK\r@"},
    {"OtherBackspace", "ATE0S5=35\r", "ATX#\r", "\r\nOK\r\n"},
    {"ParityBitIgnored", "ATE0\r", "\xC1\xD4\x8D", "\r\nOK\r\n"},
    {"AnswerFindsNoCall", "ATE0\r", "ATA\r", "\r\nNO CARRIER\r\n"},
    {"OnlineWithoutCall", "ATE0\r", "ATO\r", "\r\nNO CARRIER\r\n"},
    {"EmptyDial", "ATE0\r", "ATDT\r", "\r\nERROR\r\n"},
    {"BadDialString", "ATE0\r", "ATDT bbs example\r", "\r\nERROR\r\n"},
    {"SshOptionAsHost", "ATE0\r", "ATDT ssh:-oProxyCommand=sh\r", "\r\nERROR\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, HayesLines, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// kHayesLineMax characters after AT still fit; one more is an ERROR, and the next line is read
// normally again.
TEST(HayesCommands, LineTooLongIsAnError) {
  HayesCommands modem;
  Type(modem, "ATE0\r");
  EXPECT_EQ(Type(modem, "AT" + std::string(kHayesLineMax, 'E') + "\r").text, "\r\nOK\r\n");
  EXPECT_EQ(Type(modem, "AT" + std::string(kHayesLineMax + 1, 'E') + "\r").text, "\r\nERROR\r\n");
  EXPECT_EQ(Type(modem, "AT\r").text, "\r\nOK\r\n");
}

// A fresh modem starts with echo on, '+' as escape, a 1000 ms guard time, a 50000 ms carrier wait
// and DTR mode 2.
TEST(HayesCommands, SettingsState) {
  HayesCommands modem;
  EXPECT_TRUE(modem.EchoOn());
  EXPECT_EQ(modem.EscapeChar(), '+');
  EXPECT_EQ(modem.GuardMs(), 1000);
  EXPECT_EQ(modem.CarrierWaitMs(), 50000);
  EXPECT_EQ(modem.DtrMode(), 2);
  // S7=5 reads back as 5000 ms, so S7 counts seconds; S12=10 reads back as 200 ms, and its default
  // 50 gives the 1000 ms above.
  Type(modem, "ATE0V0Q1X3&D0S2=126S7=5S12=10\r");
  EXPECT_FALSE(modem.EchoOn());
  EXPECT_FALSE(modem.Verbose());
  EXPECT_TRUE(modem.Quiet());
  EXPECT_EQ(modem.ResultLevel(), 3);
  EXPECT_EQ(modem.DtrMode(), 0);
  EXPECT_EQ(modem.EscapeChar(), '~');
  EXPECT_EQ(modem.CarrierWaitMs(), 5000);
  EXPECT_EQ(modem.GuardMs(), 200);
  // Only registers 0 to 12 exist; any other number reads back as -1.
  EXPECT_EQ(modem.Register(13), -1);
  // ATZ restores every setting, registers included.
  Type(modem, "ATZ\r");
  EXPECT_TRUE(modem.EchoOn() && modem.Verbose() && !modem.Quiet());
  EXPECT_EQ(modem.ResultLevel(), 4);
  EXPECT_EQ(modem.DtrMode(), 2);
  EXPECT_EQ(modem.Register(7), 50);
}

TEST(HayesCommands, DialHangUpAndOnline) {
  struct Case {
    const char* typed;
    bool held;  // a connection is held in command mode
    HayesAction action;
    const char* dialString;
    bool hangUp;
    const char* text;
  };
  // The dial text is empty because the call's result comes later; the D is followed by an optional
  // T or P, and the target is trimmed at both ends. ATH hangs up whether or not a call is held,
  // and ATO needs a held call, answering CONNECT at the line speed.
  const Case cases[] = {
      {"ATDT 127.0.0.1:5000\r", false, HayesAction::Dial, "127.0.0.1:5000", false, ""},
      {"ATDP/tmp/line.sock\r", false, HayesAction::Dial, "/tmp/line.sock", false, ""},
      {"ATD bbs.example.org\r", false, HayesAction::Dial, "bbs.example.org", false, ""},
      {"ATDtcp:bbs:2323\r", false, HayesAction::Dial, "tcp:bbs:2323", false, ""},  // no T modifier taken
      {"ATDTTCP:bbs\r", false, HayesAction::Dial, "TCP:bbs", false, ""},
      {"ATDT telnet:bbs:2323\r", false, HayesAction::Dial, "telnet:bbs:2323", false, ""},
      {"ATDtelnet:bbs\r", false, HayesAction::Dial, "telnet:bbs", false, ""},  // no T modifier taken
      {"ATDTssh:bob@bbs:2222\r", false, HayesAction::Dial, "ssh:bob@bbs:2222", false, ""},
      {"ATE1DT ./relative.sock \r", false, HayesAction::Dial, "./relative.sock", false, ""},
      {"ATDThost\r", true, HayesAction::Dial, "host", true, ""},  // a new call replaces the held one
      {"ATH\r", true, HayesAction::None, "", true, "\r\nOK\r\n"},
      {"ATH0\r", false, HayesAction::None, "", true, "\r\nOK\r\n"},
      {"ATZ\r", true, HayesAction::None, "", true, "\r\nOK\r\n"},
      {"ATO\r", true, HayesAction::GoOnline, "", false, "\r\nCONNECT 14400\r\n"},
      {"ATHO\r", true, HayesAction::None, "", true, "\r\nNO CARRIER\r\n"},
  };
  // Every case starts from a fresh modem with echo off, so the text holds only the results.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    HayesCommands modem;
    modem.SetLineSpeed(14400);
    Type(modem, "ATE0\r");
    modem.SetConnectionHeld(c.held);
    HayesReply reply = Type(modem, c.typed);
    EXPECT_EQ(reply.action, c.action);
    EXPECT_EQ(reply.dialString, c.dialString);
    EXPECT_EQ(reply.hangUp, c.hangUp);
    EXPECT_EQ(reply.text, c.text);
  }
}

TEST(HayesCommands, ResultTextsAtEachSetting) {
  struct Case {
    const char* settings;
    int32_t speed;
    HayesResult result;
    const char* text;
  };
  // A zero speed gives CONNECT with no rate, and X0 hides the rate; numeric codes depend on the
  // speed unless X0 is set, which gives 1. Lower X levels give NO CARRIER instead: X2 for BUSY, X3
  // for NO DIALTONE, X0 for NO ANSWER. Q1 gives no text.
  const Case cases[] = {
      {"", 38400, HayesResult::Connect, "\r\nCONNECT 38400\r\n"},
      {"", 31250, HayesResult::Connect, "\r\nCONNECT 31250\r\n"},
      {"", 0, HayesResult::Connect, "\r\nCONNECT\r\n"},
      {"X0", 38400, HayesResult::Connect, "\r\nCONNECT\r\n"},
      {"V0", 1200, HayesResult::Connect, "5\r"},
      {"V0", 2400, HayesResult::Connect, "10\r"},
      {"V0", 9600, HayesResult::Connect, "12\r"},
      {"V0", 14400, HayesResult::Connect, "15\r"},
      {"V0", 38400, HayesResult::Connect, "17\r"},
      {"V0", 115200, HayesResult::Connect, "19\r"},
      {"V0", 300, HayesResult::Connect, "1\r"},
      {"V0X0", 38400, HayesResult::Connect, "1\r"},
      {"V0", 0, HayesResult::Ring, "2\r"},
      {"V0", 0, HayesResult::NoCarrier, "3\r"},
      {"V0", 0, HayesResult::NoDialtone, "6\r"},
      {"V0", 0, HayesResult::Busy, "7\r"},
      {"V0", 0, HayesResult::NoAnswer, "8\r"},
      {"", 0, HayesResult::Busy, "\r\nBUSY\r\n"},
      {"", 0, HayesResult::NoAnswer, "\r\nNO ANSWER\r\n"},
      {"", 0, HayesResult::NoDialtone, "\r\nNO DIALTONE\r\n"},
      {"X3", 0, HayesResult::Busy, "\r\nBUSY\r\n"},
      {"X2", 0, HayesResult::Busy, "\r\nNO CARRIER\r\n"},
      {"X2", 0, HayesResult::NoDialtone, "\r\nNO DIALTONE\r\n"},
      {"X3", 0, HayesResult::NoDialtone, "\r\nNO CARRIER\r\n"},
      {"X1", 0, HayesResult::NoAnswer, "\r\nNO ANSWER\r\n"},
      {"X0", 0, HayesResult::NoAnswer, "\r\nNO CARRIER\r\n"},
      {"Q1", 38400, HayesResult::Connect, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " " + std::to_string(c.speed));
    HayesCommands modem;
    Type(modem, std::string("AT") + c.settings + "\r");
    // The speed is set after the settings line, so ResultText takes it at the time it is called.
    modem.SetLineSpeed(c.speed);
    EXPECT_EQ(modem.ResultText(c.result), c.text);
  }
}

TEST(HayesDialString, TargetsFromDialStrings) {
  struct Case {
    const char* dial;
    DialKind kind;
    const char* hostOrPath;
    uint16_t port;
    bool telnet = false;  // a host alone and "telnet:" speak telnet; a port given or "tcp:" is raw
    bool utf8 = false;    // the line's character set: a prefix, else UTF-8 for ssh only
  };
  const Case cases[] = {
      {"utf8:bbs.example.org", DialKind::Tcp, "bbs.example.org", 23, true, true},
      {"UTF-8:tcp:host:99", DialKind::Tcp, "host", 99, false, true},
      {"cp437:ssh:host", DialKind::Ssh, "host", 22, false, false},
      {"ssh:host", DialKind::Ssh, "host", 22, false, true},
      {"utf8:ssh:-oProxyCommand=x", DialKind::Invalid, "", 0},
      {"utf8:", DialKind::Invalid, "", 0},
      {"utf8:/run/host.sock", DialKind::UnixSocket, "/run/host.sock", 0, false, true},
      {"telnet:/run/host.sock", DialKind::UnixSocket, "/run/host.sock", 0, true},
      {"utf8:telnet:./host.sock", DialKind::UnixSocket, "./host.sock", 0, true, true},
      {"127.0.0.1:5000", DialKind::Tcp, "127.0.0.1", 5000},
      {"bbs.example.org", DialKind::Tcp, "bbs.example.org", 23, true},
      {"  my-bbs_1:2323  ", DialKind::Tcp, "my-bbs_1", 2323},
      {"[::1]:2323", DialKind::Tcp, "::1", 2323},
      {"[fe80::1%eth0]", DialKind::Tcp, "fe80::1%eth0", 23, true},
      {"::1", DialKind::Tcp, "::1", 23, true},
      {"bbs:23", DialKind::Tcp, "bbs", 23},
      {"tcp:10.0.0.1:99", DialKind::Tcp, "10.0.0.1", 99},
      {"TCP:host", DialKind::Tcp, "host", 23},
      {"telnet:bbs.example.org", DialKind::Tcp, "bbs.example.org", 23, true},
      {"Telnet:127.0.0.1:2323", DialKind::Tcp, "127.0.0.1", 2323, true},
      {"telnet:[::1]:99", DialKind::Tcp, "::1", 99, true},
      {"telnet:", DialKind::Invalid, "", 0},
      {"telnet:host:0", DialKind::Invalid, "", 0},
      {"host:65535", DialKind::Tcp, "host", 65535},
      {"/tmp/line.sock", DialKind::UnixSocket, "/tmp/line.sock", 0},
      {"./a b.sock", DialKind::UnixSocket, "./a b.sock", 0},
      {"", DialKind::Invalid, "", 0},
      {"host:0", DialKind::Invalid, "", 0},
      {"host:65536", DialKind::Invalid, "", 0},
      {"host:", DialKind::Invalid, "", 0},
      {":23", DialKind::Invalid, "", 0},
      {"host:2x", DialKind::Invalid, "", 0},
      {"a b", DialKind::Invalid, "", 0},
      {"555,1234", DialKind::Invalid, "", 0},
      {"[::1", DialKind::Invalid, "", 0},
      {"[::1]x", DialKind::Invalid, "", 0},
      {"tcp:", DialKind::Invalid, "", 0},
  };
  // Only the fields of the case's kind are compared; an invalid target has no character set to
  // check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dial);
    DialTarget target = HayesParseDialString(c.dial);
    EXPECT_EQ(target.kind, c.kind);
    if (c.kind == DialKind::Tcp) {
      EXPECT_EQ(target.host, c.hostOrPath);
      EXPECT_EQ(target.port, c.port);
      EXPECT_EQ(target.telnet, c.telnet);
    } else if (c.kind == DialKind::UnixSocket) {
      EXPECT_EQ(target.path, c.hostOrPath);
      EXPECT_EQ(target.telnet, c.telnet);
    } else if (c.kind == DialKind::Ssh) {
      EXPECT_EQ(target.host, c.hostOrPath);
    }
    if (c.kind != DialKind::Invalid) {
      EXPECT_EQ(target.utf8, c.utf8);
    }
  }
  // A path of 107 characters is taken; one of 108 is not.
  EXPECT_EQ(HayesParseDialString("/" + std::string(106, 'x')).kind, DialKind::UnixSocket);
  EXPECT_EQ(HayesParseDialString("/" + std::string(107, 'x')).kind, DialKind::Invalid);
}

// ssh targets: the names reach the client as arguments, so anything it could
// take as an option or a name cannot hold is no target.
TEST(HayesDialString, SshTargets) {
  struct Case {
    const char* dial;
    bool valid;
    const char* user = "";
    const char* host = "";
    uint16_t port = 0;
  };
  // A user, a host, bracketed IPv6 literals and a port from 1 to 65535 are taken; a leading '-', a
  // blank, a second '@', an underscore or a shell character anywhere makes the target invalid.
  const Case cases[] = {
      {"ssh:bbs.example.org", true, "", "bbs.example.org", 22},
      {"SSH:bob@bbs:2222", true, "bob", "bbs", 2222},
      {"ssh:first.last_2-x@my-host.lan", true, "first.last_2-x", "my-host.lan", 22},
      {"ssh:u@[::1]:2200", true, "u", "::1", 2200},
      {"ssh:u@[::ffff:10.0.0.1]", true, "u", "::ffff:10.0.0.1", 22},
      {"ssh:fe80::1", true, "", "fe80::1", 22},
      {"ssh:10.0.0.1:65535", true, "", "10.0.0.1", 65535},
      {"ssh:", false},
      {"ssh:bob@", false},
      {"ssh:@host", false},
      {"ssh::22", false},
      {"ssh:-oProxyCommand=sh", false},
      {"ssh:-p22", false},
      {"ssh:bob@-oProxyCommand=sh", false},
      {"ssh:-l@host", false},
      {"ssh:host:-22", false},
      {"ssh:host:0", false},
      {"ssh:host:65536", false},
      {"ssh:host:", false},
      {"ssh:host:22x", false},
      {"ssh:bo b@host", false},
      {"ssh:bob@ho st", false},
      {"ssh:a@b@host", false},
      {"ssh:bob;id@host", false},
      {"ssh:host_name", false},
      {"ssh:host$(id)", false},
      {"ssh:b'o@host", false},
      {"ssh:[::1", false},
      {"ssh:[::1]x", false},
      {"ssh:[-oProxyCommand=sh]", false},
      {"ssh:[host.lan]:22", false},
      {"ssh:g::1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dial);
    DialTarget target = HayesParseDialString(c.dial);
    EXPECT_EQ(target.kind, c.valid ? DialKind::Ssh : DialKind::Invalid);
    // An invalid target has no user, host or port to compare.
    if (!c.valid) continue;
    EXPECT_EQ(target.user, c.user);
    EXPECT_EQ(target.host, c.host);
    EXPECT_EQ(target.port, c.port);
  }
}

// Pending gives -1 while no escape is under way, then the milliseconds left before one is due, and
// 0 once it is due.
TEST(HayesEscapeWatch, GuardTimesAroundThreeEscapeCharacters) {
  struct Step {
    uint32_t at;
    const char* bytes;
  };
  struct Case {
    const char* name;
    int guardMs;
    uint8_t escapeChar;
    std::vector<Step> steps;
    uint32_t askAt;
    int pending;
  };
  // "Escape" is due one guard time after its third '+', at 2200, so asking at 1500 leaves 700. A
  // gap longer than the guard time between escape characters starts the count again, and data
  // before or after them cancels it. A first '+' at 985 still counts as enough silence; one at 950
  // does not.
  const Case cases[] = {
      {"Escape", 1000, '+', {{1000, "+"}, {1100, "+"}, {1200, "+"}}, 1500, 700},
      {"EscapeDue", 1000, '+', {{1000, "+"}, {1100, "+"}, {1200, "+"}}, 2200, 0},
      {"AllAtOnce", 1000, '+', {{5000, "+++"}}, 6000, 0},
      {"NoSilenceBefore", 1000, '+', {{500, "x"}, {600, "+++"}}, 3000, -1},
      {"DataRightBefore", 1000, '+', {{5000, "x+++"}}, 7000, -1},
      {"DataAfter", 1000, '+', {{1000, "+++"}, {1300, "a"}}, 3000, -1},
      {"FourEscapes", 1000, '+', {{1000, "++++"}}, 3000, -1},
      {"SilenceOneTickShort", 1000, '+', {{985, "+++"}}, 3000, 0},
      {"SilenceTooShort", 1000, '+', {{950, "+++"}}, 3000, -1},
      {"SlowFirstCharacterStartsAgain", 1000, '+', {{1000, "+"}, {2100, "+"}, {2200, "+"}, {2300, "+"}}, 3300, 0},
      {"TooSlowBetween", 1000, '+', {{1000, "+"}, {1500, "+"}, {2600, "+"}}, 5000, -1},
      {"NoGuardTime", 0, '+', {{10, "x+++"}}, 10, 0},
      {"OtherEscapeCharacter", 200, '~', {{500, "~~~"}}, 700, 0},
      {"EscapeOff", 200, 200, {{500, "\xC8\xC8\xC8"}}, 900, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HayesEscapeWatch watch;
    watch.Start(0);
    // Right after Start nothing is pending, even with the guard time already passed at time 0.
    EXPECT_EQ(watch.Pending(0, c.guardMs), -1);
    for (const Step& s : c.steps)
      watch.Data(reinterpret_cast<const uint8_t*>(s.bytes), std::strlen(s.bytes), s.at, c.escapeChar, c.guardMs);
    EXPECT_EQ(watch.Pending(c.askAt, c.guardMs), c.pending);
  }
}

}  // namespace
