#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

namespace kestrum {

// The toolbar's image list by key: one image per button key, and "ConYes"
// (online) and "ConNo" (offline) for the connection button.
QHash<QString, QIcon> ToolbarImageList();

} // namespace kestrum
