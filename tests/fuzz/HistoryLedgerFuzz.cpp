// Feeds arbitrary bytes to the history ledger reader: whatever it accepts
// writes back to text that reads as the same ledger, and nothing crashes.
#include "runs/HistoryLedger.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  kestrum::HistoryLedger ledger;
  if (!kestrum::ParseHistoryLedger(bytes, ledger).ok())
    return 0;
  kestrum::HistoryLedger again;
  if (!kestrum::ParseHistoryLedger(kestrum::HistoryLedgerText(ledger), again).ok() ||
      !(again == ledger))
    std::abort();
  return 0;
}
