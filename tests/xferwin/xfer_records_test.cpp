// The window's record reader as a table of byte streams: each row feeds its
// reads in turn and names what the window is told after each one.
#include <QtTest>
#include <cstring>

#include "xferwin/xfer_records.h"

namespace {

// Builds a text record of 82 bytes: the tag, then an 81-byte field that holds the text followed by
// NUL padding, so the text must be at most 81 bytes long.
QByteArray Text(char tag, const char* text) {
  QByteArray r(1 + 81, '\0');
  r[0] = tag;
  std::memcpy(r.data() + 1, text, std::strlen(text));
  return r;
}

// Builds a five-byte number record: the tag, then the value's four bytes lowest first; 3000
// (0x0BB8) gives 'S', B8, 0B, 00, 00, and -1 gives four FF bytes.
QByteArray Number(char tag, int32_t v) {
  QByteArray r(1, tag);
  for (int i = 0; i < 4; ++i) r.append(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
  return r;
}

// A time record is the 'T' tag with the minutes and then the tenths with no tag of their own, nine
// bytes in all; mid(1) drops the 'x' that Number put in front of the tenths, so Time(3, 4) reads
// as 3.4 minutes.
QByteArray Time(int32_t minutes, int32_t tenths) { return Number('T', minutes) + Number('x', tenths).mid(1); }

// What one read made the reader post, as "what:text" items joined by " | ".
QString Describe(const std::vector<XferPost>& posts) {
  // Items keep the order in which the reader posted them; an empty vector gives an empty string,
  // which the rows use for a read that posts nothing.
  QStringList items;
  for (const XferPost& p : posts) {
    const QString text = QString::fromStdString(p.text);
    switch (p.msg) {
      case XferMsg::Percent: items << QString("percent:%1").arg(p.percent); break;
      case XferMsg::FileName: items << "name:" + text; break;
      case XferMsg::Bytes: items << "bytes:" + text; break;
      case XferMsg::Time: items << "time:" + text; break;
      case XferMsg::Message: items << "error:" + text; break;
      case XferMsg::Title: items << "title:" + text; break;
      case XferMsg::Clear: items << "clear"; break;
    }
  }
  return items.join(" | ");
}

// 82 + 5 + 5 = 92 bytes; 1000 of 3000 is 33.3 percent, and the expected text shows the whole part,
// 33, in both the slider post and the title.
const QByteArray kThird = Text('F', "a.bin") + Number('S', 3000) + Number('B', 1000);
const QString kThirdShown =
    "name:a.bin | bytes:Transferred 1000 of 3000 bytes | percent:33 | title:33% - a.bin";
// What an empty file name posts once earlier values were shown: every text is reset and the title
// goes back to the program's own.
const QString kCleared =
    "name: | error:No errors have occured | bytes:Transferred 0 of 0 bytes | "
    "time:Estimated 0.0 minutes left at 0 CPS | percent:0 | title:Kestrune 2.1 File Transfer";

}  // namespace

class XferRecordsTest : public QObject {
  Q_OBJECT
 private slots:
  // Each row's reads are appended in turn to one waiting buffer; "shown" holds the Describe text
  // expected after each read, and "left" is the buffer's size after the last read.
  void Reads_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("shown");  // per read
    QTest::addColumn<int>("left");           // bytes still waiting at the end

    QTest::newRow("1,000 of 3,000 bytes is 33 percent") << QList<QByteArray>{kThird} << QStringList{kThirdShown} << 0;
    // A complete file is expected to show 99 percent, not 100.
    QTest::newRow("3,000 of 3,000 bytes is 99 percent")
        << QList<QByteArray>{kThird, Number('B', 3000)}
        << QStringList{kThirdShown, "bytes:Transferred 3000 of 3000 bytes | percent:99 | title:99% - a.bin"} << 0;
    // 1999999999 × 100 does not fit in 32 bits, so a 32-bit product would give a wrong percentage;
    // the expected 99 needs the wider arithmetic.
    QTest::newRow("the percentage of large files is taken in 64 bits")
        << QList<QByteArray>{Text('F', "big") + Number('S', 2000000000) + Number('B', 1999999999)}
        << QStringList{"name:big | bytes:Transferred 1999999999 of 2000000000 bytes | percent:99 | title:99% - big"}
        << 0;
    QTest::newRow("rate, time and error text")
        << QList<QByteArray>{kThird, Number('C', 1200) + Time(3, 4) + Text('E', "Bad CRC")}
        << QStringList{kThirdShown, "error:Bad CRC | time:Estimated 3.4 minutes left at 1200 CPS"} << 0;
    QTest::newRow("an empty file name clears the error text and the numbers")
        << QList<QByteArray>{kThird + Number('C', 1200) + Time(3, 4) + Text('E', "Bad CRC"), Text('F', "")}
        << QStringList{"name:a.bin | error:Bad CRC | bytes:Transferred 1000 of 3000 bytes | "
                       "time:Estimated 3.4 minutes left at 1200 CPS | percent:33 | title:33% - a.bin",
                       kCleared}
        << 0;
    // A lone "R", and then "RR", are one and two bytes waiting, so nothing is posted; once the F
    // record follows, the resets and the record are read together and the buffer ends empty.
    QTest::newRow("resets are read only when more than two bytes wait")
        << QList<QByteArray>{kThird, "R", "R", Text('F', "b.bin")}
        << QStringList{kThirdShown, "", "",
                       "name:b.bin | error:No errors have occured | bytes:Transferred 0 of 0 bytes | "
                       "time:Estimated 0.0 minutes left at 0 CPS"}
        << 0;
    QTest::newRow("reset and more clears all")
        << QList<QByteArray>{kThird, QByteArray("R") + Number('C', 0)}
        << QStringList{kThirdShown, "name: | error:No errors have occured | bytes:Transferred 0 of 0 bytes | "
                                    "time:Estimated 0.0 minutes left at 0 CPS | percent:0 | "
                                    "title:Kestrune 2.1 File Transfer"}
        << 0;
    QTest::newRow("an empty name after 0 percent takes the name out of the title")
        << QList<QByteArray>{kThird, Number('B', 0), Text('F', "")}
        << QStringList{kThirdShown, "bytes:Transferred 0 of 3000 bytes | percent:0 | title:0% - a.bin",
                       "name: | error:No errors have occured | bytes:Transferred 0 of 0 bytes | "
                       "time:Estimated 0.0 minutes left at 0 CPS | title:Kestrune 2.1 File Transfer"}
        << 0;
    // With a size of 0, only name and bytes are posted, so the slider and title keep the 33
    // percent of a.bin.
    QTest::newRow("an unknown size leaves slider and title as they are")
        << QList<QByteArray>{kThird, Text('F', "c.bin") + Number('S', 0) + Number('B', 500), Number('B', 900)}
        << QStringList{kThirdShown, "name:c.bin | bytes:Transferred 500 of 0 bytes",
                       "bytes:Transferred 900 of 0 bytes"}
        << 0;
    QTest::newRow("a size of -1 gives no percentage")
        << QList<QByteArray>{kThird, Number('S', -1) + Number('B', 1200)}
        << QStringList{kThirdShown, "bytes:Transferred 1200 of -1 bytes"} << 0;
    // The stray bytes X, Z, q and 0x01 carry no known tag and are passed over one at a time; the
    // records around them read as usual.
    QTest::newRow("unknown tag bytes are skipped")
        << QList<QByteArray>{"X" + Text('F', "a.bin") + "Zq" + Number('S', 3000) + "\x01" + Number('B', 1000)}
        << QStringList{kThirdShown} << 0;
    // The first read holds 40 of the F record's 82 bytes; the second completes it and adds 3 bytes
    // of the S record, and three waiting bytes hold the display back, as the row after next shows,
    // so the second read posts nothing either.
    QTest::newRow("a record split across reads waits for its rest")
        << QList<QByteArray>{kThird.left(40), kThird.mid(40, 45), kThird.mid(85)}
        << QStringList{"", "", kThirdShown} << 0;
    QTest::newRow("two bytes of the next record waiting let the display update")
        << QList<QByteArray>{kThird + Number('B', 2000).left(2), Number('B', 2000).mid(2)}
        << QStringList{kThirdShown, "bytes:Transferred 2000 of 3000 bytes | percent:66 | title:66% - a.bin"} << 0;
    // The three bytes of the unfinished B record stay in the buffer, which "left" checks.
    QTest::newRow("three bytes of a record waiting hold the display back")
        << QList<QByteArray>{kThird + Number('B', 2000).left(3)} << QStringList{""} << 3;
    // The 81 'n' bytes fill the field with no NUL and the name is all 81 of them; the "R" after it
    // is a single waiting byte, too few to be read, so one byte is left.
    QTest::newRow("a text field without its NUL ends at the field")
        << QList<QByteArray>{"F" + QByteArray(81, 'n') + "R"} << QStringList{"name:" + QString(81, 'n')} << 1;
  }

  // The buffer outlives each read, as a socket's would: Take reads records from its front and
  // leaves an unfinished one in it for the next read.
  void Reads() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, shown);
    QFETCH(int, left);
    QCOMPARE(reads.size(), shown.size());
    XferRecords records;
    records.NewConnection();
    std::string waiting;
    for (int i = 0; i < reads.size(); ++i) {
      waiting.append(reads[i].constData(), static_cast<size_t>(reads[i].size()));
      std::vector<XferPost> posts;
      records.Take(waiting, posts);
      QCOMPARE(Describe(posts), shown[i]);
    }
    QCOMPARE(static_cast<int>(waiting.size()), left);
  }

  // A new connection starts with cleared values, and the percentage last
  // shown stays the window's: the same percentage is not posted again.
  void NewConnectionKeepsTheShownPercentage() {
    XferRecords records;
    std::string waiting = kThird.toStdString();
    std::vector<XferPost> posts;
    records.Take(waiting, posts);
    records.NewConnection();
    QVERIFY(records.connection().fileName.empty());
    QCOMPARE(records.connection().bytesXfered, 0);
    QCOMPARE(records.percent(), qint64{33});
    posts.clear();
    waiting = kThird.toStdString();
    records.Take(waiting, posts);
    QCOMPARE(Describe(posts), "name:a.bin | bytes:Transferred 1000 of 3000 bytes");
  }
};

// Runs the slots without a QApplication; these tests create no widgets.
QTEST_APPLESS_MAIN(XferRecordsTest)
#include "xfer_records_test.moc"
