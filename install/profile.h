// The user profile entry that remembers the target directory: application
// "QZTBTX", key "QZTBASEDIR", in an INI file under the user's config directory.
#pragma once

#include <QString>

namespace orvena {

// $XDG_CONFIG_HOME/Orvena/profile.ini (looked up on every call).
QString ProfilePath();

// The recorded target directory, or an empty string.
QString ReadBaseDir();

// Records the target directory; false when the profile could not be written.
bool WriteBaseDir(const QString& target);

}  // namespace orvena
