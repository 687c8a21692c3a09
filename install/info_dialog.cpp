/*
 * Builds the product information box: a framed product picture sits above a framed pair of centred
 * text lines, with an OK button that accepts the dialog. The picture and the window icon come from
 * the artwork helpers. The box keeps no state and returns from exec once it is closed.
 */
#include "install/info_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "install/artwork.h"

namespace orvena {

InfoDialog::InfoDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog265"));
  setWindowTitle(QStringLiteral("Produktinformation..."));
  setWindowIcon(InstallerIcon());

  auto* pictureFrame = new QFrame(this);
  pictureFrame->setObjectName(QStringLiteral("frame267"));
  pictureFrame->setFrameShape(QFrame::Box);
  auto* picture = new QLabel(pictureFrame);
  picture->setObjectName(QStringLiteral("bitmap264"));
  picture->setPixmap(ProductPicture());
  picture->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(pictureFrame))->addWidget(picture);

  auto* textFrame = new QFrame(this);
  textFrame->setObjectName(QStringLiteral("frame268"));
  textFrame->setFrameShape(QFrame::Box);
  auto* product = new QLabel(QStringLiteral("Orvena Version 1.2 Bildschirmtextdekoder für OS/2 2.x"), textFrame);
  product->setObjectName(QStringLiteral("text256"));
  product->setAlignment(Qt::AlignCenter);
  auto* maker = new QLabel(QStringLiteral("Ein Programm des Orvena-Entwicklerteams"), textFrame);
  maker->setObjectName(QStringLiteral("text266"));
  maker->setAlignment(Qt::AlignCenter);
  auto* textLayout = new QVBoxLayout(textFrame);
  textLayout->addWidget(product);
  textLayout->addWidget(maker);

  // The ampersand gives the button an Alt+O shortcut, and being the default lets Enter press it
  // too.
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName(QStringLiteral("buttonOk"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pictureFrame);
  layout->addWidget(textFrame);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace orvena
