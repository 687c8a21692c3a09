// The installer driven in-process on a private X display: defaults, a whole
// installation and a second one over it, the input checks, and the stops when
// the unpacker cannot start or fails.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "install/desktop_entries.h"
#include "install/install_dialog.h"
#include "install/install_steps.h"
#include "install/main_window.h"
#include "install/messages.h"
#include "install/profile.h"

using namespace orvena;

namespace {

using Box = QPair<QString, QString>;  // caption, text (or a dialog's object name)

// Closes every modal box other than the installation dialog as it appears,
// recording what it showed.
class ModalWatcher : public QObject {
 public:
  // Starts a 20 ms poll. The installer's boxes run their own event loops, and a QTimer in the test
  // thread still fires inside them, so the watcher can close a box while the code that opened it
  // is blocked.
  ModalWatcher() {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(20);
  }
  // Boxes in the order they were closed: a QMessageBox gives its title and text, and any other
  // dialog gives its title and object name.
  QList<Box> seen;

 private:
  // Leaves the installation dialog itself open, so tests can keep driving it; only other modal
  // widgets are recorded and closed.
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || qobject_cast<InstallDialog*>(w)) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      seen << Box{box->windowTitle(), box->text()};
      box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
      seen << Box{dialog->windowTitle(), dialog->objectName()};
      // Accepts rather than rejects, as if the user confirmed the dialog.
      dialog->accept();
    }
  }
  QTimer timer_;
};

// The arguments of a desktop entry's Exec value: the value's string escapes
// undone, then split on blanks outside double quotes, "\x" inside quotes
// standing for x, and "%%" for "%".
QStringList SplitExec(const QString& value) {
  QString line;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
      const QChar n = value[++i];
      line += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('t') ? QChar('\t') : n;
    } else {
      line += value[i];
    }
  }
  QStringList argv;
  QString arg;
  // any records that an argument was begun, so a quoted empty string still counts: "prog \"\""
  // gives {"prog", ""}.
  bool inQuotes = false, any = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (inQuotes) {
      if (c == QLatin1Char('"')) inQuotes = false;
      else if (c == QLatin1Char('\\') && i + 1 < line.size()) arg += line[++i];
      else arg += c;
    } else if (c == QLatin1Char('"')) {
      inQuotes = any = true;
    } else if (c == QLatin1Char(' ')) {
      // A blank ends an argument only if one was begun, so runs of blanks such as "a  b" give no
      // empty arguments.
      if (any) argv << arg;
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) argv << arg;
  // Percent undoubling happens per argument after splitting, so "50%%" gives "50%".
  return argv.replaceInStrings(QStringLiteral("%%"), QStringLiteral("%"));
}

// The keys of a desktop entry file.
QMap<QString, QString> ReadEntry(const QString& path) {
  // Splits at the first '=', so values may hold '='. Lines without one, or starting with it, such
  // as section headers and blank lines, are skipped. A repeated key keeps its last value. An
  // unreadable file gives an empty map, so later comparisons fail on empty values.
  QMap<QString, QString> keys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return keys;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) keys.insert(line.left(eq), line.mid(eq + 1));
  }
  return keys;
}

// Gives an empty string for a file that cannot be opened, which lets QTRY_COMPARE keep polling
// until a file written later appears.
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList EntriesIn(const QString& dir) {
  // Plain file names sorted by name, so two listings compare regardless of directory order.
  return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// A table that only ends: the input checks run against it, so a check that
// wrongly lets a system path through unpacks nothing there.
constexpr Step kEndOnly[] = {{StepKind::End, 0, "", "", "", ""}};

// A step table that unpacks straight into the target and ends.
constexpr Step kTargetOnly[] = {
    {StepKind::UnpackTarget, 1, "", "BUNDLE1", "", "Systemdateien"},
    {StepKind::End, 0, "", "", "", ""},
};

}  // namespace

// Every private slot runs with its own temporary home, made in init and removed in cleanup.
class InstallTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> home_;
  QString Home() const { return home_->path(); }
  // The bundles come from the directory fixed at build time by KR_INSTALL_DIR, which
  // unpackFailures also expects in the reported argument string.
  InstallSources Sources() const { return {QStringLiteral(KR_INSTALL_DIR)}; }

  template <typename T>
  static T* Child(QWidget* dialog, const char* name) {
    // findChild searches all descendants by object name and gives null when none matches.
    return dialog->findChild<T*>(QLatin1String(name));
  }

  // Opens the main window and waits for its installation dialog.
  InstallDialog* Open(MainWindow& window) {
    window.show();
    // Gives null after 5 s if no visible dialog appears; callers QVERIFY the result before using
    // it.
    if (!QTest::qWaitFor([&] { return window.Dialog() && window.Dialog()->isVisible(); }, 5000))
      return nullptr;
    return window.Dialog();
  }

 private slots:
  // Runs before each test and each data row. The environment is set before any window exists, so
  // the home and XDG config and data locations point into the fresh directory.
  void init() {
    // A fresh home whose path holds a blank, so Exec lines need their quoting.
    home_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvena home-XXXXXX"));
    QVERIFY(home_->isValid());
    qputenv("HOME", Home().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Home() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (Home() + QStringLiteral("/.local/share")).toUtf8());
    // Cleared so that only unpackFailures, which sets it itself, runs with a different unpacker.
    qunsetenv("ORVENA_UNPACK");
    // The default DLL field names this directory, and the "missing dll" row shows that a directory
    // that does not exist is rejected.
    QVERIFY(QDir().mkpath(Home() + QStringLiteral("/.local/lib")));
  }

  // Destroying the QTemporaryDir deletes the home with everything the installer wrote there.
  void cleanup() { home_.reset(); }

  // Each row pairs an argument list with its Exec value; execQuoting checks both that ExecValue
  // builds the value and that SplitExec recovers the list.
  void execQuoting_data() {
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringList{"/opt/x/prog", "/S3040"} << QString("/opt/x/prog /S3040");
    QTest::newRow("blank") << QStringList{"/a b/prog"} << QString("\"/a b/prog\"");
    QTest::newRow("quote, dollar, backquote")
        << QStringList{"a\"b$c`d"} << QString("\"a\\\\\"b\\\\$c\\\\`d\"");
    QTest::newRow("backslash") << QStringList{"a\\b"} << QString("\"a\\\\\\\\b\"");
    QTest::newRow("percent") << QStringList{"50%"} << QString("50%%");
    QTest::newRow("empty") << QStringList{"prog", ""} << QString("prog \"\"");
  }

  // A round trip, so quoting and splitting must agree in both directions.
  void execQuoting() {
    QFETCH(QStringList, argv);
    QFETCH(QString, value);
    QCOMPARE(ExecValue(argv), value);
    QCOMPARE(SplitExec(value), argv);
  }

  void substitution() {
    // A target holding blanks stays one argument.
    const QString t = QStringLiteral("/home/u v/ORVENA/");
    // With false, the '?S' inside "/H?SX" is replaced but the lone "?S" stays literal; with true,
    // "?S?S" gives the target twice. The double blank produces no empty argument.
    QCOMPARE(ParameterArguments("/H?SX ?S  /S1", t, false), QStringList({"/H/home/u v/ORVENA/X", "?S", "/S1"}));
    QCOMPARE(ParameterArguments("/H?SX ?S?S", t, true),
             QStringList({"/H/home/u v/ORVENA/X", "/home/u v/ORVENA//home/u v/ORVENA/"}));
    // The fifth field holds KEY=VALUE pairs split at ';'. Since t ends in '/', "?S/BESTELL.png"
    // gives a double slash in the icon path, and the start directory is t plus the third field.
    const Step step{StepKind::ProgramObject, 0, "CONFIG", "INSTDEMO",
                    "PARAMETERS=/H?SCONFIG/ORVENA.HLP /S1;ICONFILE=?S/BESTELL.png", "Bestellung"};
    const ProgramEntry entry = ProgramObjectEntry(step, t);
    QCOMPARE(entry.program, t + "CONFIG/INSTDEMO");
    QCOMPARE(entry.arguments, QStringList({"/H" + t + "CONFIG/ORVENA.HLP", "/S1"}));
    QCOMPARE(entry.startDir, t + "CONFIG");
    QCOMPARE(entry.icon, t + "/BESTELL.png");
    // The number is padded to two digits: 5 gives "05" and 14 stays "14".
    QCOMPARE(MessageCaption(kInputError, 5), QString("Eingabefehler 05:"));
    QCOMPARE(MessageCaption(kFailure, 14), QString("Fehlermeldung 14:"));
  }

  void installsAndReinstalls() {
    const QString target = Home() + QStringLiteral("/Programme/Orvena");
    const QString t = target + QLatin1Char('/');
    const QString lib = Home() + QStringLiteral("/.local/lib");
    {
      MainWindow window(Sources(), ProductSteps());
      InstallDialog* dialog = Open(window);
      QVERIFY(dialog);
      // Before any input, the target defaults to the home's ORVENA directory and the DLL path to
      // the home's .local/lib; labels 103 and 107 start disabled.
      QCOMPARE(Child<QLineEdit>(dialog, "field101")->text(), Home() + QStringLiteral("/ORVENA"));
      QCOMPARE(Child<QLineEdit>(dialog, "field112")->text(), lib);
      QVERIFY(!Child<QLabel>(dialog, "label103")->isEnabled());
      QVERIFY(!Child<QLabel>(dialog, "label107")->isEnabled());
      // A target two levels below the home that does not exist yet.
      Child<QLineEdit>(dialog, "field101")->setText(target);

      // Made only now, so it records only boxes raised by the installation.
      ModalWatcher watcher;
      QTest::mouseClick(Child<QPushButton>(dialog, "button1"), Qt::LeftButton);
      // The main window hiding marks the end of the run; a full unpack is allowed 30 s.
      QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
      // Exactly one box, a dialog with object name dialog266, appears during a good run, and the
      // watcher's accept lets the run finish.
      QCOMPARE(watcher.seen, QList<Box>{Box("Orvena Installation...", "dialog266")});
    }

    for (const char* dir : {"CONFIG", "PROT", "MAKRO", "TELE", "SEITE", "FILM", "REXX"})
      QVERIFY2(QFileInfo(t + QLatin1String(dir)).isDir(), dir);
    for (const QString& file :
         {t + "ORVENA", t + "ORVENCO.png", t + "REXXICO.png", t + "BESTELL.png", t + "LIESMICH.TXT",
          t + "CONFIG/INSTDEMO", t + "CONFIG/ORVENA.HLP", t + "MAKRO/BEISPIEL.MAK",
          t + "REXX/BEWEGUNG.CMD", lib + "/liborvrexx.so"})
      QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    QVERIFY(QFileInfo(t + "CONFIG/INSTDEMO").isExecutable());

    // The menu folder and its entries.
    const QMap<QString, QString> folder = ReadEntry(DirectoriesDir() + "/orvena-folder.directory");
    QCOMPARE(folder.value("Type"), QString("Directory"));
    QCOMPARE(folder.value("Name"), QString("ORVENA Btx"));
    QCOMPARE(folder.value("Icon"), t + "ORVENCO.png");
    QVERIFY(ReadText(MergedMenusDir() + "/orvena-folder.menu")
                .contains("<Directory>orvena-folder.directory</Directory>"));

    struct Expected {
      const char* title;
      QStringList argv;
      QString path;
      QString icon;
    };
    const QString help = "/H" + t + "CONFIG/ORVENA.HLP";
    const Expected expected[] = {
        {"REXX-Beispiel", {"rexx", t + "REXX/BEWEGUNG.CMD"}, t + "REXX", t + "REXXICO.png"},
        {"ORVENA Features", {t + "CONFIG/INSTDEMO", help, "/S3040", "/E3058", "/D15000"}, t + "CONFIG", ""},
        {"Bestellung", {t + "CONFIG/INSTDEMO", help, "/S1007", "/E1007", "/D1000"}, t + "CONFIG", t + "BESTELL.png"},
        {"REXX Information", {t + "CONFIG/INSTDEMO", help, "/S1008", "/E1008", "/D1000"}, t + "CONFIG", t + "REXXICO.png"},
        {"ORVENA-Btx", {t + "ORVENA"}, target, t + "ORVENCO.png"},
    };
    // Each entry is checked for its name, its Exec split back into arguments, its working
    // directory, its icon (empty for "ORVENA Features"), and the category that files it under the
    // folder.
    for (const Expected& e : expected) {
      const QMap<QString, QString> entry = ReadEntry(ProgramEntryPath(e.title));
      QCOMPARE(entry.value("Name"), QString(e.title));
      QCOMPARE(SplitExec(entry.value("Exec")), e.argv);
      QCOMPARE(entry.value("Path"), e.path);
      QCOMPARE(entry.value("Icon"), e.icon);
      QCOMPARE(entry.value("Categories"), QString("X-orvena-folder;"));
    }
    const QStringList entries = EntriesIn(ApplicationsDir());
    // Exactly five files, so no stray entries exist beside the expected ones.
    QCOMPARE(entries.size(), 5);

    // The recorded base directory keeps the trailing slash.
    QCOMPARE(ReadBaseDir(), t);
    // The demonstration ran from its directory with its parameters.
    QTRY_COMPARE_WITH_TIMEOUT(ReadText(t + "CONFIG/INSTDEMO.LOG"),
                              "INSTDEMO " + help + " /S3040 /E3058 /D15000\n", 10000);

    // A second run offers the first target, overwrites the files, removes
    // DECDATA.BIN and replaces the entries.
    QVERIFY(QFile::remove(t + "CONFIG/ORVENA.HLP"));
    // Gives the help file different content and plants DECDATA.BIN so the second run's overwrite
    // and removal can be seen.
    QFile changed(t + "CONFIG/ORVENA.HLP");
    QVERIFY(changed.open(QIODevice::WriteOnly) && changed.write("old") == 3);
    changed.close();
    QFile decdata(t + "DECDATA.BIN");
    QVERIFY(decdata.open(QIODevice::WriteOnly));
    decdata.close();
    {
      MainWindow window(Sources(), ProductSteps());
      InstallDialog* dialog = Open(window);
      QVERIFY(dialog);
      // The target field now starts at the previous target rather than the home's ORVENA.
      QCOMPARE(Child<QLineEdit>(dialog, "field101")->text(), target);
      ModalWatcher watcher;
      QTest::mouseClick(Child<QPushButton>(dialog, "button1"), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
      QCOMPARE(watcher.seen.size(), 1);
    }
    // Same five names: the second run replaced the entries instead of adding copies.
    QCOMPARE(EntriesIn(ApplicationsDir()), entries);
    QCOMPARE(EntriesIn(DirectoriesDir()), QStringList{"orvena-folder.directory"});
    QCOMPARE(EntriesIn(MergedMenusDir()), QStringList{"orvena-folder.menu"});
    QVERIFY(ReadText(t + "CONFIG/ORVENA.HLP").startsWith("ORVENA Hilfe"));
    QVERIFY(!QFile::exists(t + "DECDATA.BIN"));
    QCOMPARE(ReadBaseDir(), t);
    // Two log lines show the demonstration ran again and its log was appended to, not replaced.
    QTRY_COMPARE_WITH_TIMEOUT(ReadText(t + "CONFIG/INSTDEMO.LOG").count('\n'), 2, 10000);
  }

  void inputErrors_data() {
    // Sets up the bad-input rows; "~" is replaced by the home in the test. The last row fills both
    // fields wrongly and expects only the target's error, so the target is checked first.
    QTest::addColumn<QString>("target");  // "~" stands for the test's home
    QTest::addColumn<QString>("dll");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    const QString path = "Ungültige Pfadbezeichnung", drive = "Ungültige Laufwerksbezeichnung";
    QTest::newRow("relative target") << "ORVENA" << "~/.local/lib" << "Eingabefehler 05:" << path;
    QTest::newRow("root target") << "/" << "~/.local/lib" << "Eingabefehler 06:" << drive;
    QTest::newRow("target on /media") << "/media/usb/ORVENA" << "~/.local/lib" << "Eingabefehler 06:" << drive;
    QTest::newRow("target on /run/media") << "/run/media/u/ORVENA" << "~/.local/lib" << "Eingabefehler 06:" << drive;
    QTest::newRow("relative dll") << "~/ORVENA" << "lib" << "Eingabefehler 05:" << path;
    QTest::newRow("dll on /mnt") << "~/ORVENA" << "/mnt/lib" << "Eingabefehler 06:" << drive;
    // An absolute path under the home whose directory does not exist gives the separate DLL-path
    // text under number 06.
    QTest::newRow("missing dll") << "~/ORVENA" << "~/nolib" << "Eingabefehler 06:" << "Ungültiger DLL-Pfad";
    QTest::newRow("target checked first") << "ORVENA" << "~/nolib" << "Eingabefehler 05:" << path;
  }

  void inputErrors() {
    QFETCH(QString, target);
    QFETCH(QString, dll);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    // The input checks run against kEndOnly, so a wrongly accepted path unpacks nothing.
    MainWindow window(Sources(), kEndOnly);
    InstallDialog* dialog = Open(window);
    QVERIFY(dialog);
    Child<QLineEdit>(dialog, "field101")->setText(target.replace("~", Home()));
    Child<QLineEdit>(dialog, "field112")->setText(dll.replace("~", Home()));

    ModalWatcher watcher;
    QTest::mouseClick(Child<QPushButton>(dialog, "button1"), Qt::LeftButton);
    // Waits for the single box, then compares caption and text.
    QTRY_COMPARE(watcher.seen.size(), 1);
    QCOMPARE(watcher.seen.first(), Box(caption, text));
    // Gives any further reaction to the click time to happen before the state is checked.
    QTest::qWait(100);
    // The dialog stays open for correction and nothing was made.
    QVERIFY(dialog->isVisible());
    QVERIFY(Child<QPushButton>(dialog, "button1")->isEnabled());
    QVERIFY(!dialog->Running());
    // The home must hold only what init made, an empty .local/lib, so a rejected input wrote no
    // files, entries or settings.
    QCOMPARE(QDir(Home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{".local"});
    QCOMPARE(QDir(Home() + "/.local").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"lib"});
    QVERIFY(QDir(Home() + "/.local/lib").isEmpty());
  }

  // Numbers 07 and 08 belong to unpacking into the target, 09 and 10 to a subdirectory.
  // /nonexistent cannot be started, and /bin/false starts but exits with failure.
  void unpackFailures_data() {
    QTest::addColumn<bool>("product");  // the product's table, else kTargetOnly
    QTest::addColumn<QString>("unpacker");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    const QString noStart = "Datei kann nicht entpackt werden", failed = "Fehler beim Warten auf Prozessausführung";
    QTest::newRow("cannot start, into a subdirectory") << true << "/nonexistent" << "Fehlermeldung 09:" << noStart;
    QTest::newRow("cannot start, into the target") << false << "/nonexistent" << "Fehlermeldung 07:" << noStart;
    QTest::newRow("fails, into a subdirectory") << true << "/bin/false" << "Fehlermeldung 10:" << failed;
    QTest::newRow("fails, into the target") << false << "/bin/false" << "Fehlermeldung 08:" << failed;
  }

  void unpackFailures() {
    QFETCH(bool, product);
    QFETCH(QString, unpacker);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    // Set after init cleared it, so only this row's unpacker is used.
    qputenv("ORVENA_UNPACK", unpacker.toUtf8());
    const QString t = Home() + "/ORVENA/";
    MainWindow window(Sources(), product ? ProductSteps() : std::span<const Step>(kTargetOnly));
    InstallDialog* dialog = Open(window);
    QVERIFY(dialog);

    ModalWatcher watcher;
    QTest::mouseClick(Child<QPushButton>(dialog, "button1"), Qt::LeftButton);
    // Waits for the steps to stop rather than for the window, which stays open after a failure.
    QTRY_VERIFY(!dialog->Running());
    QVERIFY(!watcher.seen.isEmpty());
    QCOMPARE(watcher.seen.first(), Box(caption, text));
    // Starting into a subdirectory names the argument string and the program.
    const QList<Box> rest = watcher.seen.mid(1);
    // A start failure into a subdirectory adds a second box whose caption is the argument string,
    // bundle path then target subdirectory, and whose text is the unpacker.
    if (caption == "Fehlermeldung 09:")
      QCOMPARE(rest, QList<Box>{Box(QString(KR_INSTALL_DIR) + "/BUNDLE0 " + t + "CONFIG", unpacker)});
    else
      QCOMPARE(rest, QList<Box>{});

    // The steps stopped there: no entries, no profile, buttons off.
    QTest::qWait(200);
    // After 200 ms no further box has come, so the steps did not go on.
    QCOMPARE(watcher.seen.size(), 1 + rest.size());
    QVERIFY(dialog->isVisible());
    // Unlike an input error, a failed unpack leaves the start button disabled.
    QVERIFY(!Child<QPushButton>(dialog, "button1")->isEnabled());
    QVERIFY(!QFileInfo::exists(ApplicationsDir()));
    QVERIFY(!QFileInfo::exists(t + "CONFIG/INSTDEMO"));
    // The REXX directory exists after the product table's failure but not after kTargetOnly's.
    QCOMPARE(QFileInfo(t + "REXX").isDir(), product);

    // Closing the stopped dialog ends the program without a profile entry.
    dialog->reject();
    QTRY_VERIFY(!window.isVisible());
    // Closing a stopped dialog ends the program without writing a profile.
    QVERIFY(!QFileInfo::exists(ProfilePath()));
  }

  void helpThenCancel() {
    MainWindow window(Sources(), ProductSteps());
    InstallDialog* dialog = Open(window);
    QVERIFY(dialog);
    ModalWatcher watcher;
    // Sets up the help-then-cancel run: the help button raises dialog200, which the watcher
    // closes. Cancelling afterwards must leave neither a target nor a profile.
    QTest::mouseClick(Child<QPushButton>(dialog, "button113"), Qt::LeftButton);
    QTRY_COMPARE(watcher.seen, QList<Box>{Box("ORVENA Installation Hilfe", "dialog200")});
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(Child<QPushButton>(dialog, "button2"), Qt::LeftButton);
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!QFileInfo::exists(Home() + "/ORVENA"));
    QVERIFY(!QFileInfo::exists(ProfilePath()));
  }
};

// Creates the QApplication and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(InstallTest)
#include "install_test.moc"
