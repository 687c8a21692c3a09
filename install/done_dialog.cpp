/*
 * Builds the completion dialog entirely in its constructor. A boxed top row holds the terminal
 * picture, a bold headline taken from the first kLines entry, and the modem picture. A boxed
 * column below shows each remaining line as its own label, and a default OK button accepts the
 * dialog. Every widget gets an object name from its id string. All widgets are parented to the
 * dialog or its frames, so Qt deletes them along with it.
 */
#include "install/done_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <span>

#include "install/artwork.h"

namespace orvena {

namespace {

// id becomes the label's object name; text is UTF-8 and is decoded with fromUtf8.
struct Line {
  const char* id;
  const char* text;
};

// The lines as they stand, blanks included.
constexpr Line kLines[] = {
    {"text201", "Die Installation wurde erfolgreich abgeschlossen."},
    {"text202", "Auf dem Desktop finden Sie nun eine neue"},
    {"text203", "Ikone mit der Bezeichnung Orvena-Btx."},
    {"text204", "Das Installationsprogramm hat für Sie "},
    {"text205", "bereits einen Zugang mit der Bezeichnung  "},
    {"text270", "BTXStandardModem  eingerichtet."},
    {"text207", "Hierbei wird davon  ausgegangen, daß an  Ihrer Schnittstelle "},
    {"text208", "COM2 ein Hayes-kompatibles Modem installiert ist, welches"},
    {"text209", "den V-22bis Modus (2400/2400 Baud) unterstützt."},
    {"text210", "Sollte dies nicht der  Fall sein, so richten Sie bitte vor dem"},
    {"text211", "ersten Verbindungsaufbau einen passenden Zugang ein."},
};

QLabel* Picture(QWidget* parent, const char* id, const QPixmap& pm) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(id));
  label->setPixmap(pm);
  return label;
}

}  // namespace

DoneDialog::DoneDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog266"));
  setWindowTitle(QStringLiteral("Orvena Installation..."));

  auto* top = new QFrame(this);
  top->setObjectName(QStringLiteral("frame267"));
  top->setFrameShape(QFrame::Box);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->addWidget(Picture(top, "bitmap271", TerminalPicture()));
  // Only the first line becomes the headline; the body loop skips it with subspan(1).
  auto* headline = new QLabel(QString::fromUtf8(kLines[0].text), top);
  headline->setObjectName(QLatin1String(kLines[0].id));
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  // Stretch 1 gives the headline all the spare width, so both pictures keep their pixmap size.
  topLayout->addWidget(headline, 1);
  topLayout->addWidget(Picture(top, "bitmap272", ModemPicture()));

  auto* body = new QFrame(this);
  body->setObjectName(QStringLiteral("frame269"));
  body->setFrameShape(QFrame::Box);
  auto* bodyLayout = new QVBoxLayout(body);
  // A spacing of 2 px keeps the lines close together, so they read as one paragraph.
  bodyLayout->setSpacing(2);
  for (const Line& line : std::span(kLines).subspan(1)) {
    auto* label = new QLabel(QString::fromUtf8(line.text), body);
    label->setObjectName(QLatin1String(line.id));
    bodyLayout->addWidget(label);
  }

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("button268"));
  // As the default button, OK is pressed by Enter.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(top);
  layout->addWidget(body);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace orvena
