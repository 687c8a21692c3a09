// The window with real krterm runs: started before any krterm it waits; a
// krterm started afterwards serves it and its Zmodem download shows; that
// krterm ends and the window waits again; a second krterm's download shows
// too.  Read from the widgets, never from pixels.
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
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

class XferWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void ShowsTransfersOfKrtermsStartedLater() {
    const QString socket = dir_.filePath("krxfer.sock");
    XferWindow window(socket);
    XferDlgProc& dialog = window.dialog();
    dialog.show();
    auto* message = dialog.findChild<QLabel*>("message");
    auto* name = dialog.findChild<QLabel*>("fileName");
    auto* bytes = dialog.findChild<QLabel*>("bytes");
    auto* time = dialog.findChild<QLabel*>("time");
    auto* slider = dialog.findChild<QSlider*>("progress");
    QVERIFY(message && name && bytes && time && slider);
    qInfo() << "font" << QFontInfo(dialog.font()).family() << QFontInfo(dialog.font()).pointSizeF() << "pt;"
            << "unit x" << dialog.unitX4() << "/ 4 px, unit y" << dialog.unitY8() << "/ 8 px; window"
            << dialog.size();

    // No krterm yet: the window waits and says so.
    QTRY_COMPARE(message->text(), QString(kXferWaiting));
    QCOMPARE(dialog.windowTitle(), QString());

    for (const auto& [file, size] : {std::pair{QString("first.bin"), 400000}, {QString("second.bin"), 300000}}) {
      QProcess run;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("KRXFER_SOCKET", socket);
      run.setProcessEnvironment(env);
      run.setProcessChannelMode(QProcess::MergedChannels);
      const QString go = dir_.filePath(file + ".go");
      run.start("bash", {KRXFER_RUN_KRTERM, KRTERM_PATH, KRCFG_PATH, KRHOST_PATH, file, QString::number(size), go});
      QVERIFY(run.waitForStarted());

      // krterm serves the window; then the far side may start sending.
      QTRY_COMPARE_WITH_TIMEOUT(message->text(), QString(kXferNoFile), 30000 * kScale);
      QFile(go).open(QIODevice::WriteOnly);

      // The transfer shows: its name, the percentage in the title, the bar
      // moving, the bytes of the file's size.
      QTRY_COMPARE_WITH_TIMEOUT(name->text(), file, 30000 * kScale);
      const QRegularExpression title(QString("^(\\d+)% - %1$").arg(QRegularExpression::escape(file)));
      QTRY_VERIFY_WITH_TIMEOUT(title.match(dialog.windowTitle()).hasMatch() && slider->value() > 0, 30000 * kScale);
      const int firstSeen = slider->value();
      QCOMPARE(title.match(dialog.windowTitle()).captured(1).toInt(), firstSeen);
      QVERIFY2(QRegularExpression(QString("^Transferred \\d+ of %1 bytes$").arg(size))
                   .match(bytes->text())
                   .hasMatch(),
               qPrintable(bytes->text()));
      QTRY_VERIFY_WITH_TIMEOUT(slider->value() > firstSeen, 30000 * kScale);
      QTRY_VERIFY_WITH_TIMEOUT(time->text().contains(QRegularExpression("^Estimated \\d+\\.\\d minutes left at [1-9]\\d* CPS$")),
                               30000 * kScale);

      // The end of the transfer clears the window.
      QTRY_COMPARE_WITH_TIMEOUT(dialog.windowTitle(), QString(kXferTitle), 60000 * kScale);
      QCOMPARE(name->text(), QString());
      QCOMPARE(slider->value(), 0);
      QCOMPARE(message->text(), QString(kXferNoErrors));

      QVERIFY(run.waitForFinished(60000 * kScale));
      QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());

      // krterm has ended: the window keeps what it showed and waits again.
      QTRY_COMPARE_WITH_TIMEOUT(message->text(), QString(kXferWaiting), 10000);
      QCOMPARE(dialog.windowTitle(), QString(kXferTitle));
    }
    window.Stop();
  }

 private:
  QTemporaryDir dir_{"/tmp/krxfer-test-XXXXXX"};
};

QTEST_MAIN(XferWindowTest)
#include "xfer_window_test.moc"
