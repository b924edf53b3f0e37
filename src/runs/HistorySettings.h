#pragma once

// The settings a cache freezes: the analyser applies includes, excludes
// (FROM and TO among them), aliases and LOGTIMEOFFSET when it writes a
// cache, not when it reads one. Their fingerprint is kept with each cache,
// so a run can tell the history was made with other settings.

#include "profile/CommandReader.h"

#include <QByteArray>
#include <QStringList>

namespace kestrum {

struct FrozenSettings {
  QByteArray fingerprint; // SHA-256 of the frozen commands in order, 64 hex digits
  QStringList fromTo;     // the last FROM and TO commands as written ("FROM 260101")
};

// Whether the analyser applies a command when it writes a cache.
bool IsFrozenCommand(const QString &name);

FrozenSettings FrozenSettingsOf(const CommandFile &commands);

} // namespace kestrum
