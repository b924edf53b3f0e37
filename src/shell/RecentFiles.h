#pragma once

#include "Settings.h"

namespace kestrum {

// Puts (name, path) first in the recent-files list. An entry with the same
// path (exact comparison) is moved up; without one the oldest entry drops
// out at the end.
void RecordRecentFile(ApplicationSettings &settings, const QString &name, const QString &path);

// The File menu's caption of recent entry index (0..5): "&1 Name — path",
// the number as the entry's key, ampersands in name and path shown as
// typed, and a long path shortened in its middle (the whole path is the
// entry's tooltip).
QString RecentMenuCaption(int index, const RecentFile &entry);

// "Kestrum - NAME (PATH)", the main window's caption for a loaded profile.
QString ProfileWindowTitle(const QString &name, const QString &path);

} // namespace kestrum
