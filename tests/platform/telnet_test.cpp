// The telnet codec as tables: the answer to each option command, the
// terminal type and window size reports, IAC doubling both ways, the CR
// rules of the non-binary mode, a stream split at every position, and
// negotiation floods answered a bounded number of times.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "platform/telnet.h"

namespace {

using namespace telnet;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct Decoded {
  std::string data, replies;
};

Decoded Feed(TelnetCodec& codec, const std::string& bytes) {
  Decoded out;
  out.data = "old";  // data is appended
  size_t n = codec.FromNetwork(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out.data, &out.replies);
  EXPECT_EQ(out.data.compare(0, 3, "old"), 0);
  out.data.erase(0, 3);
  EXPECT_EQ(n, out.data.size());
  return out;
}

std::string Encode(TelnetCodec& codec, const std::string& bytes) {
  std::string out;
  codec.ToNetwork(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out);
  return out;
}

// A codec whose both directions are binary (the far side asked for it).
TelnetCodec BinaryCodec() {
  TelnetCodec codec;
  Feed(codec, B({kIac, kDo, kBinary, kIac, kWill, kBinary}));
  return codec;
}

std::string Naws(int columns, int rows) {
  return B({kIac, kSb, kNaws, columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF, kIac, kSe});
}

TEST(TelnetCodec, AnswersEachOptionCommandOnce) {
  struct Case {
    const char* name;
    bool started;  // our opening offers went out first
    std::string in, replies;
  };
  const Case cases[] = {
      {"DO BINARY", false, B({kIac, kDo, kBinary}), B({kIac, kWill, kBinary})},
      {"WILL BINARY", false, B({kIac, kWill, kBinary}), B({kIac, kDo, kBinary})},
      {"WILL ECHO", false, B({kIac, kWill, kEcho}), B({kIac, kDo, kEcho})},
      {"DO ECHO refused", false, B({kIac, kDo, kEcho}), B({kIac, kWont, kEcho})},
      {"WILL SGA", false, B({kIac, kWill, kSga}), B({kIac, kDo, kSga})},
      {"DO SGA", false, B({kIac, kDo, kSga}), B({kIac, kWill, kSga})},
      {"DO TTYPE", false, B({kIac, kDo, kTtype}), B({kIac, kWill, kTtype})},
      {"DO NAWS reports the size", false, B({kIac, kDo, kNaws}), B({kIac, kWill, kNaws}) + Naws(80, 24)},
      {"WILL TTYPE refused", false, B({kIac, kWill, kTtype}), B({kIac, kDont, kTtype})},
      {"DO LINEMODE refused", false, B({kIac, kDo, 34}), B({kIac, kWont, 34})},
      {"WILL 200 refused", false, B({kIac, kWill, 200}), B({kIac, kDont, 200})},
      {"DO 255 refused", false, B({kIac, kDo, 255}), B({kIac, kWont, 255})},
      {"DONT/WONT of what is off", false, B({kIac, kDont, kEcho, kIac, kWont, kSga, kIac, kDont, 99}), ""},
      {"a repeated request", false, B({kIac, kDo, kBinary, kIac, kDo, kBinary}), B({kIac, kWill, kBinary})},
      {"a repeated refusal", false, B({kIac, kDo, 77, kIac, kDo, 77}), B({kIac, kWont, 77, kIac, kWont, 77})},
      {"on then off", false, B({kIac, kWill, kEcho, kIac, kWont, kEcho}),
       B({kIac, kDo, kEcho, kIac, kDont, kEcho})},
      {"other commands", false, B({kIac, kNop, kIac, kGa, kIac, kAyt, kIac, kDm, kIac, kBrk}), ""},
      // Answers to our own offers are not answered again.
      {"offers agreed", true, B({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kWill, kSga, kIac, kDo, kTtype}), ""},
      {"NAWS agreed reports the size", true, B({kIac, kDo, kNaws}), Naws(80, 24)},
      {"offers refused", true, B({kIac, kDont, kBinary, kIac, kWont, kBinary, kIac, kDont, kTtype, kIac, kDont, kNaws}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec;
    if (c.started) {
      EXPECT_EQ(codec.Start(), B({kIac, kDo, kSga, kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kWill, kTtype,
                                  kIac, kWill, kNaws}));
      EXPECT_EQ(codec.Start(), "");  // nothing offered twice
    }
    Decoded d = Feed(codec, c.in + "x");
    EXPECT_EQ(d.data, "x");
    EXPECT_EQ(d.replies, c.replies);
  }
  // The state that results: refused offers stay off, agreed ones are on.
  TelnetCodec codec;
  codec.Start();
  Feed(codec, B({kIac, kDo, kBinary, kIac, kWont, kBinary, kIac, kWill, kEcho, kIac, kDont, kNaws}));
  EXPECT_TRUE(codec.Enabled(kBinary, true));
  EXPECT_FALSE(codec.Enabled(kBinary, false));
  EXPECT_TRUE(codec.Enabled(kEcho, false));
  EXPECT_FALSE(codec.Enabled(kNaws, true));
  EXPECT_FALSE(codec.Enabled(kSga, false));  // still waiting for an answer
}

TEST(TelnetCodec, TellsTheTerminalTypeWhenAsked) {
  const std::string send = B({kIac, kSb, kTtype, kTtypeSend, kIac, kSe});
  auto is = [](const std::string& type) { return B({kIac, kSb, kTtype, kTtypeIs}) + type + B({kIac, kSe}); };
  TelnetCodec codec("vt102", 80, 24);
  EXPECT_EQ(Feed(codec, send).replies, "");  // not agreed yet
  EXPECT_EQ(Feed(codec, B({kIac, kDo, kTtype}) + send).replies, B({kIac, kWill, kTtype}) + is("vt102"));
  EXPECT_EQ(Feed(codec, send).replies, is("vt102"));  // asked again: the one type again
  codec.SetTerminal("dumb", 80, 24);
  EXPECT_EQ(Feed(codec, send).replies, is("dumb"));
  // A type too long is cut; IS from the far side or a short one is passed over.
  codec.SetTerminal(std::string(100, 'a'), 80, 24);
  EXPECT_EQ(Feed(codec, send).replies, is(std::string(kTelnetTerminalTypeMax, 'a')));
  EXPECT_EQ(Feed(codec, B({kIac, kSb, kTtype, kTtypeIs, 'x', kIac, kSe, kIac, kSb, kTtype, kIac, kSe})).replies, "");
}

TEST(TelnetCodec, ReportsTheWindowSize) {
  struct Case {
    int columns, rows;
    std::string naws;
  };
  const Case cases[] = {
      {80, 24, Naws(80, 24)},
      {80, 49, Naws(80, 49)},
      {255, 255, B({kIac, kSb, kNaws, 0, 255, 255, 0, 255, 255, kIac, kSe})},  // a size byte of 255 doubled
      {300, 65535, B({kIac, kSb, kNaws, 1, 44, 255, 255, 255, 255, kIac, kSe})},
      {-5, 100000, B({kIac, kSb, kNaws, 0, 0, 255, 255, 255, 255, kIac, kSe})},  // clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    TelnetCodec codec("ansi", c.columns, c.rows);
    EXPECT_EQ(Feed(codec, B({kIac, kDo, kNaws})).replies, B({kIac, kWill, kNaws}) + c.naws);
  }
  // A change is told while NAWS is agreed, and only a change.
  TelnetCodec codec;
  EXPECT_EQ(codec.SetTerminal("ansi", 80, 49), "");  // not agreed: nothing to tell
  Feed(codec, B({kIac, kDo, kNaws}));
  EXPECT_EQ(codec.SetTerminal("ansi", 80, 49), "");
  EXPECT_EQ(codec.SetTerminal("vt102", 80, 25), Naws(80, 25));
  Feed(codec, B({kIac, kDont, kNaws}));
  EXPECT_EQ(codec.SetTerminal("ansi", 80, 24), "");
}

// The server end (the local host) against our client: the offers meet, the
// server learns the client's type and size and each later size, every byte
// value passes both ways, and what it does not ask for is refused.
TEST(TelnetCodec, ServerLearnsTypeAndSizeFromTheClient) {
  TelnetCodec server = TelnetCodec::Server();
  TelnetCodec client("VT102", 80, 24);
  EXPECT_EQ(server.PeerTerminalType(), "");
  EXPECT_EQ(server.PeerRows(), 0);
  // Both open at once; answers go back and forth until both are quiet.
  std::string toClient = server.Start(), toServer = client.Start();
  std::string atClient, atServer;
  for (int round = 0; round < 8 && (!toClient.empty() || !toServer.empty()); ++round) {
    Decoded c = Feed(client, toClient);
    Decoded s = Feed(server, toServer);
    atClient += c.data;
    atServer += s.data;
    toServer = c.replies;
    toClient = s.replies;
  }
  EXPECT_TRUE(toClient.empty() && toServer.empty()) << "negotiation did not settle";
  EXPECT_EQ(atClient + atServer, "");
  EXPECT_EQ(server.PeerTerminalType(), "vt102");  // told in capitals, kept in lower case
  EXPECT_EQ(server.PeerColumns(), 80);
  EXPECT_EQ(server.PeerRows(), 24);
  for (uint8_t option : {kBinary, kEcho, kSga}) EXPECT_TRUE(server.Enabled(option, true)) << int(option);
  for (uint8_t option : {kBinary, kTtype, kNaws}) EXPECT_TRUE(server.Enabled(option, false)) << int(option);
  EXPECT_TRUE(client.Enabled(kEcho, false));

  // A new size reaches the server; every byte value passes both ways.
  uint32_t changes = server.PeerChanges();
  EXPECT_EQ(Feed(server, client.SetTerminal("vt102", 80, 49)).data, "");
  EXPECT_EQ(server.PeerRows(), 49);
  EXPECT_NE(server.PeerChanges(), changes);
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  all += "\r\r\n\xFF\xFF";
  EXPECT_EQ(Feed(server, Encode(client, all)).data, all);
  EXPECT_EQ(Feed(client, Encode(server, all)).data, all);

  // Options it does not take are refused; a type with odd bytes keeps only
  // what a terminal type name is made of.
  TelnetCodec other = TelnetCodec::Server();
  EXPECT_EQ(Feed(other, B({kIac, kWill, kEcho, kIac, kDo, kNaws})).replies,
            B({kIac, kDont, kEcho, kIac, kWont, kNaws}));
  Feed(other, B({kIac, kWill, kTtype}));
  Feed(other, B({kIac, kSb, kTtype, kTtypeIs, 'x', 't', ';', ' ', 'm', '$', kIac, kSe}));
  EXPECT_EQ(other.PeerTerminalType(), "xtm");
}

TEST(TelnetCodec, DoublesIacBothWaysAndKeepsTheCrRules) {
  struct Case {
    const char* name;
    bool binary;
    std::string line, network;  // what the line sends and what goes on the wire
  };
  const Case sending[] = {
      {"IAC doubled", false, B({'a', 255, 'b'}), B({'a', 255, 255, 'b'})},
      {"IAC doubled, binary", true, B({255, 255, 0, 255}), B({255, 255, 255, 255, 0, 255, 255})},
      {"bare CR", false, "a\rb", B({'a', '\r', 0, 'b'})},
      {"CR LF", false, "a\r\nb", "a\r\nb"},
      {"CR at the end", false, "ab\r", B({'a', 'b', '\r', 0})},
      {"CR CR LF", false, "\r\r\n", B({'\r', 0, '\r', '\n'})},
      {"CR raw in binary", true, "a\rb\r", "a\rb\r"},
  };
  for (const Case& c : sending) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec = c.binary ? BinaryCodec() : TelnetCodec();
    EXPECT_EQ(Encode(codec, c.line), c.network);
  }
  const Case receiving[] = {
      {"IAC IAC", false, B({'a', 255, 'b'}), B({'a', 255, 255, 'b'})},
      {"IAC IAC, binary", true, B({255, 255, 'x', 255}), B({255, 255, 255, 255, 'x', 255, 255})},
      {"CR NUL", false, "a\rb", B({'a', '\r', 0, 'b'})},
      {"CR LF", false, "a\r\nb", "a\r\nb"},
      {"CR other", false, "a\rb", "a\rb"},
      {"NUL alone", false, B({'a', 0, 'b'}), B({'a', 0, 'b'})},
      {"CR NUL NUL", false, B({'\r', 0}), B({'\r', 0, 0})},
      {"CR IAC IAC", false, B({'\r', 255, 0}), B({'\r', 255, 255, 0})},
      {"CR NUL raw in binary", true, B({'\r', 0, '\r', '\n'}), B({'\r', 0, '\r', '\n'})},
  };
  for (const Case& c : receiving) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec = c.binary ? BinaryCodec() : TelnetCodec();
    Decoded d = Feed(codec, c.network);
    EXPECT_EQ(d.data, c.line);
    EXPECT_EQ(d.replies, "");
  }
  // A stream of 0xFF bytes doubles and comes back whole either way.
  for (bool binary : {false, true}) {
    TelnetCodec sender = binary ? BinaryCodec() : TelnetCodec();
    TelnetCodec receiver = binary ? BinaryCodec() : TelnetCodec();
    const std::string ffs(10000, '\xFF');
    std::string wire = Encode(sender, ffs);
    EXPECT_EQ(wire, std::string(20000, '\xFF'));
    EXPECT_EQ(Feed(receiver, wire).data, ffs);
  }
}

TEST(TelnetCodec, AnySplitOfTheStreamGivesTheSameResult) {
  // Commands, a terminal type request, doubled IACs, CR NUL and a
  // subnegotiation holding a doubled IAC, in non-binary and binary mode.
  const std::string stream = "login:\r" + B({0, kIac, kDo, kTtype, kIac, kSb, kTtype, kTtypeSend, kIac, kSe}) +
                             B({'a', 255, 255, 'b', '\r', 0, '\r', '\n', kIac, kDo, kNaws, kIac, kSb, 99, 1, 255,
                                255, 2, kIac, kSe, kIac, kWill, kBinary, '\r', 0, 255, 255, kIac, kNop, 'z'});
  TelnetCodec whole;
  const Decoded expected = Feed(whole, stream);
  EXPECT_EQ(expected.data, "login:\ra" + B({255}) + "b\r\r\n" + B({'\r', 0, 255, 'z'}));
  EXPECT_EQ(expected.replies, B({kIac, kWill, kTtype, kIac, kSb, kTtype, kTtypeIs}) + "ansi" +
                                  B({kIac, kSe, kIac, kWill, kNaws}) + Naws(80, 24) + B({kIac, kDo, kBinary}));
  for (size_t split = 1; split < stream.size(); ++split) {
    SCOPED_TRACE(split);
    TelnetCodec codec;
    Decoded a = Feed(codec, stream.substr(0, split));
    Decoded b = Feed(codec, stream.substr(split));
    EXPECT_EQ(a.data + b.data, expected.data);
    EXPECT_EQ(a.replies + b.replies, expected.replies);
  }
  TelnetCodec bytewise;
  Decoded all;
  for (char c : stream) {
    Decoded d = Feed(bytewise, std::string(1, c));
    all.data += d.data;
    all.replies += d.replies;
  }
  EXPECT_EQ(all.data, expected.data);
  EXPECT_EQ(all.replies, expected.replies);
}

TEST(TelnetCodec, BinaryRoundTripOfRandomDataWithFfRuns) {
  std::mt19937 gen(5);
  std::string data;
  while (data.size() < 200000) {
    if (gen() % 4 == 0)
      data.append(gen() % 3000, '\xFF');
    else
      for (unsigned k = gen() % 500; k > 0; --k) data.push_back(static_cast<char>(gen() & 0xFF));
  }
  TelnetCodec sender = BinaryCodec(), receiver = BinaryCodec();
  std::string wire;
  for (size_t at = 0; at < data.size(); at += 4093) wire += Encode(sender, data.substr(at, 4093));
  std::string back;
  for (size_t at = 0; at < wire.size(); at += 1021) back += Feed(receiver, wire.substr(at, 1021)).data;
  EXPECT_TRUE(back == data);
}

// Random streams built from pieces whose decoding is known (plain bytes,
// doubled IAC, CR NUL, CR LF, CR and a byte), fed in reads of random sizes,
// so every piece meets every position of the codec's sixteen-byte steps.
TEST(TelnetCodec, RandomStreamsInReadsOfAnySize) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "non-binary");
    std::mt19937 gen(binary ? 21 : 22);
    std::string wire, line;
    while (wire.size() < 300000) {
      switch (gen() % 6) {
        case 0:
          wire += B({255, 255});
          line += B({255});
          break;
        case 1:
          wire += B({'\r', 0});
          line += binary ? B({'\r', 0}) : "\r";
          break;
        case 2:
          wire += "\r\n";
          line += "\r\n";
          break;
        case 3:
          wire += "\rz";
          line += "\rz";
          break;
        default:
          for (unsigned k = gen() % 40; k > 0; --k) {
            char c = static_cast<char>(gen() % 255);  // never 0xFF
            if (c == '\r') c = 'r';
            wire.push_back(c);
            line.push_back(c);
          }
      }
    }
    TelnetCodec codec = binary ? BinaryCodec() : TelnetCodec();
    std::string got;
    for (size_t at = 0; at < wire.size();) {
      size_t n = std::min<size_t>(1 + gen() % 100, wire.size() - at);
      got += Feed(codec, wire.substr(at, n)).data;
      at += n;
    }
    EXPECT_TRUE(got == line);
  }
}

TEST(TelnetCodec, FloodsAreAnsweredBoundedlyAndHoldNoMemory) {
  struct Case {
    const char* name;
    uint8_t on, off, option;
  };
  const Case toggles[] = {
      {"DO/DONT NAWS", kDo, kDont, kNaws},
      {"WILL/WONT ECHO", kWill, kWont, kEcho},
      {"DO/DONT refused option", kDo, kDont, 77},
  };
  for (const Case& c : toggles) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec;
    std::string flood;
    for (int k = 0; k < 10000; ++k) flood += B({kIac, c.on, c.option, kIac, c.off, c.option});
    Decoded d = Feed(codec, flood + "after");
    EXPECT_EQ(d.data, "after");
    // Each reply is a 3-byte command, and a NAWS report at most 9 more.
    EXPECT_LE(d.replies.size(), static_cast<size_t>(kTelnetRepliesPerOption) * 12);
    EXPECT_GE(d.replies.size(), 3u);
    // More of the same now gets no answer at all.
    EXPECT_EQ(Feed(codec, flood).replies, "");
  }

  // A megabyte of subnegotiation is dropped whole, and the parser goes on.
  TelnetCodec codec;
  Feed(codec, B({kIac, kDo, kTtype}));
  std::string huge = B({kIac, kSb, kTtype, kTtypeSend});
  huge.append(1 << 20, 'x');
  huge += B({kIac, kSe}) + "data";
  Decoded d = Feed(codec, huge);
  EXPECT_EQ(d.data, "data");
  EXPECT_EQ(d.replies, "");
  EXPECT_LE(codec.HeldBytes(), 2 * kTelnetSubnegotiationMax);
  EXPECT_EQ(Feed(codec, B({kIac, kSb, kTtype, kTtypeSend, kIac, kSe})).replies,
            B({kIac, kSb, kTtype, kTtypeIs}) + "ansi" + B({kIac, kSe}));

  // A subnegotiation cut short by a command is dropped, the command taken.
  d = Feed(codec, B({kIac, kSb, kTtype, kTtypeSend, kIac, kDo, kBinary, 'k'}));
  EXPECT_EQ(d.replies, B({kIac, kWill, kBinary}));
  EXPECT_EQ(d.data, "k");

  // Requests for every option over and over: answers stay bounded.
  TelnetCodec all;
  std::string flood;
  for (int round = 0; round < 200; ++round)
    for (int option = 0; option < 256; ++option)
      flood += B({kIac, round % 2 ? kDont : kDo, option, kIac, round % 2 ? kWont : kWill, option});
  EXPECT_LE(Feed(all, flood).replies.size(), 256u * kTelnetRepliesPerOption * 12);
}

}  // namespace
