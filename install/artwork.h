// The installer's pictures, drawn in code: the product picture of the
// information box, the two pictures of the completion box and the window icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace orvena {

QPixmap ProductPicture();   // information box
QPixmap TerminalPicture();  // completion box, left
QPixmap ModemPicture();     // completion box, right
QIcon InstallerIcon();

}  // namespace orvena
