#pragma once

#include "AnalyserMessages.h"
#include "platform/Result.h"

namespace kestrum {

// Runs the program folder's analyser on its analog.cfg with -settings (it
// reads the configuration, reads no log and writes no report) and collects
// what it says about the configuration: the warnings of classes C and D,
// harmless ones marked. Fails when the analyser cannot be run, when
// analog.cfg cannot be read as a run reads it (its CONFIGFILE includes past
// the reader's limits, for one), and when the analyser ends with a fatal
// error (non-zero exit; its message is given).
Result CheckAnalogConfig(const QString &programDir, QList<AnalyserMessage> &warnings);

} // namespace kestrum
