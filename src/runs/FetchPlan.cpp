#include "FetchPlan.h"

#include <algorithm>

namespace kestrum {

FetchPlan planFetch(const FileFacts &local, const FileFacts &remote) {
  const FetchPlan whole;
  if (local.size < 0 || remote.size < 0 || remote.modified < 0)
    return whole;
  if (remote.size == local.size)
    return remote.modified == local.modified ? FetchPlan{FetchPlan::Kind::Skip, 0, 0} : whole;
  // An empty local copy has nothing to keep; a log that went back in time
  // was replaced, not appended to.
  if (remote.size < local.size || local.size == 0 || remote.modified < local.modified)
    return whole;
  const qint64 overlap = std::min(kResumeOverlap, local.size);
  return {FetchPlan::Kind::Resume, local.size - overlap, overlap};
}

} // namespace kestrum
