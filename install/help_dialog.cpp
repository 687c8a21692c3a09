/*
 * Builds the modal help box of the installation dialog: a boxed frame holds bold headings and
 * word-wrapped explanations of the target and DLL directory fields, and an OK button accepts the
 * dialog. A local helper makes each label. The constructor sizes the box to the height that the
 * wrapped text needs at its opening width.
 */
#include "install/help_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvena {

namespace {

// Headings stay on one line in bold, while body texts wrap, which is what gives the box a height
// that depends on its width. The name becomes the label's object name, so findChild can find each
// label.
QLabel* Text(QWidget* parent, const char* name, const QString& text, bool heading) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(!heading);
  if (heading) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}

}  // namespace

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog200"));
  setWindowTitle(QStringLiteral("ORVENA Installation Hilfe"));

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("frame206"));
  frame->setFrameShape(QFrame::Box);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(Text(frame, "text201", QStringLiteral("Installationsverzeichnis: "), true));
  inner->addWidget(Text(frame, "text202",
                        QStringLiteral("Geben Sie hier bitte ein Verzeichnis an, in welches ORVENA "
                                       "installiert werden soll. Falls sich im angegebenen "
                                       "Verzeichnis bereits eine ältere Installation von ORVENA "
                                       "befindet, werden diese alten Dateien ohne Warnung "
                                       "überschrieben."),
                        false));
  // The only extra gap in the frame; it separates the target topic from the DLL topic.
  inner->addSpacing(8);
  inner->addWidget(Text(frame, "text203", QStringLiteral("REXX Dll Verzeichnis:"), true));
  inner->addWidget(Text(frame, "text204",
                        QStringLiteral("ORVENA benötigt für die REXX Programmierung eine DLL. Diese "
                                       "DLL muß in ein Verzeichnis kopiert werden, auf welches alle "
                                       "Anwendungen global zugreifen können. Dieses Verzeichnis ist "
                                       "i.d.R. das OS/2\\DLL"),
                        false));
  // This label goes on with the sentence begun in text204, with no extra spacing between them, so
  // the two read as one paragraph.
  inner->addWidget(Text(frame, "text205",
                        QStringLiteral("Verzeichnis. Falls Sie ein anderes Verzeichnis angeben, so "
                                       "beachten Sie bitte, daß die Umgebungsvariable LIBPATH "
                                       "ebenfalls auf dieses Verzeichnis initialisiert werden muß."),
                        false));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("button207"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  // The wrapped texts take their height from the width the box opens with.
  layout->activate();
  // The height is the one the layout reports for a 480-pixel width, so the box opens just tall
  // enough for every wrapped label and the button.
  resize(480, layout->totalHeightForWidth(480));
}

}  // namespace orvena
