// The window with real krterm runs: started before any krterm it waits; a
// krterm started afterwards serves it and its Zmodem download shows; that
// krterm ends and the window waits again; a second krterm's download shows
// too; and a window opened while a krterm already serves shows that one's.
// Read from the widgets, never from pixels.
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <optional>
#include <QtTest>

#include "xferwin/xfer_records.h"
#include "xferwin/xfer_window.h"

namespace {

// Under ThreadSanitizer krterm runs several times slower.
#if defined(__SANITIZE_THREAD__)
constexpr int kScale = 3;
#else
constexpr int kScale = 1;
#endif

}  // namespace

// The window's widgets the test reads.
struct Widgets {
  explicit Widgets(XferDlgProc& dialog)
      : dialog(dialog),
        message(dialog.findChild<QLabel*>("message")),
        name(dialog.findChild<QLabel*>("fileName")),
        bytes(dialog.findChild<QLabel*>("bytes")),
        time(dialog.findChild<QLabel*>("time")),
        slider(dialog.findChild<QSlider*>("progress")) {}
  bool Found() const { return message && name && bytes && time && slider; }
  XferDlgProc& dialog;
  QLabel* message;
  QLabel* name;
  QLabel* bytes;
  QLabel* time;
  QSlider* slider;
};

class XferWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void ShowsTransfersOfKrtermsStartedBeforeAndAfterIt() {
    const QString socket = dir_.filePath("krxfer.sock");
    XferWindow window(socket);
    XferDlgProc& dialog = window.dialog();
    dialog.show();
    Widgets w(dialog);
    QVERIFY(w.Found());
    qInfo() << "font" << QFontInfo(dialog.font()).family() << QFontInfo(dialog.font()).pointSizeF() << "pt;"
            << "unit x" << dialog.unitX4() << "/ 4 px, unit y" << dialog.unitY8() << "/ 8 px; window"
            << dialog.size();

    // No krterm yet: the window waits and says so.
    QTRY_COMPARE(w.message->text(), QString(kXferWaiting));
    QCOMPARE(dialog.windowTitle(), QString());

    // A krterm started after the window, and after that one ended another.
    Download(socket, &w, "first.bin", 400000);
    if (QTest::currentTestFailed()) return;
    Download(socket, &w, "second.bin", 300000);
    if (QTest::currentTestFailed()) return;
    window.Stop();

    // A window opened while krterm already serves the socket.
    Download(socket, nullptr, "third.bin", 300000);
  }

 private:
  // Runs a krterm that downloads `file` of `size` bytes and checks that the
  // window shows the transfer.  With no window given, a new one is opened
  // once that krterm serves the socket.
  void Download(const QString& socket, Widgets* shown, const QString& file, int size) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KRXFER_SOCKET", socket);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const QString go = dir_.filePath(file + ".go");
    run.start("bash", {KRXFER_RUN_KRTERM, KRTERM_PATH, KRCFG_PATH, KRHOST_PATH, file, QString::number(size), go});
    QVERIFY(run.waitForStarted());

    std::optional<XferWindow> opened;
    std::optional<Widgets> openedWidgets;
    if (!shown) {
      QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(socket).exists(), 30000 * kScale);
      opened.emplace(socket);
      opened->dialog().show();
      openedWidgets.emplace(opened->dialog());
      QVERIFY(openedWidgets->Found());
      shown = &*openedWidgets;
    }
    Widgets& w = *shown;
    XferDlgProc& dialog = w.dialog;

    // krterm serves the window; then the far side may start sending.
    QTRY_COMPARE_WITH_TIMEOUT(w.message->text(), QString(kXferNoFile), 30000 * kScale);
    QFile(go).open(QIODevice::WriteOnly);

    // The transfer shows: its name, the percentage in the title, the bar
    // moving, the bytes of the file's size.
    QTRY_COMPARE_WITH_TIMEOUT(w.name->text(), file, 30000 * kScale);
    const QRegularExpression title(QString("^(\\d+)% - %1$").arg(QRegularExpression::escape(file)));
    QTRY_VERIFY_WITH_TIMEOUT(title.match(dialog.windowTitle()).hasMatch() && w.slider->value() > 0, 30000 * kScale);
    const int firstSeen = w.slider->value();
    QCOMPARE(title.match(dialog.windowTitle()).captured(1).toInt(), firstSeen);
    QVERIFY2(QRegularExpression(QString("^Transferred \\d+ of %1 bytes$").arg(size)).match(w.bytes->text()).hasMatch(),
             qPrintable(w.bytes->text()));
    QTRY_VERIFY_WITH_TIMEOUT(w.slider->value() > firstSeen, 30000 * kScale);
    QTRY_VERIFY_WITH_TIMEOUT(
        w.time->text().contains(QRegularExpression("^Estimated \\d+\\.\\d minutes left at [1-9]\\d* CPS$")),
        30000 * kScale);

    // The end of the transfer clears the window.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.windowTitle(), QString(kXferTitle), 60000 * kScale);
    QCOMPARE(w.name->text(), QString());
    QCOMPARE(w.slider->value(), 0);
    QCOMPARE(w.message->text(), QString(kXferNoErrors));

    QVERIFY(run.waitForFinished(60000 * kScale));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());

    // krterm has ended: the window keeps what it showed and waits again.
    QTRY_COMPARE_WITH_TIMEOUT(w.message->text(), QString(kXferWaiting), 10000);
    QCOMPARE(dialog.windowTitle(), QString(kXferTitle));
    if (opened) opened->Stop();
  }

  QTemporaryDir dir_{"/tmp/krxfer-test-XXXXXX"};
};

QTEST_MAIN(XferWindowTest)
#include "xfer_window_test.moc"
