/*
 * Keeps one setting, the target base directory, in an INI file under the user's generic config
 * location. Each call rebuilds the path and opens the file anew, so no state is held between
 * calls.
 */
#include "install/profile.h"

#include <QSettings>
#include <QStandardPaths>

namespace orvena {

namespace {
constexpr const char* kKey = "QZTBTX/QZTBASEDIR";
}

QString ProfilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Orvena/profile.ini");
}

QString ReadBaseDir() {
  QSettings profile(ProfilePath(), QSettings::IniFormat);
  return profile.value(QLatin1String(kKey)).toString();
}

bool WriteBaseDir(const QString& target) {
  // QSettings writes the file through a temporary file and a rename.
  QSettings profile(ProfilePath(), QSettings::IniFormat);
  profile.setValue(QLatin1String(kKey), target);
  profile.sync();
  // sync() writes the file now, so status() reports this write and not one deferred until the
  // object is destroyed.
  return profile.status() == QSettings::NoError;
}

}  // namespace orvena
