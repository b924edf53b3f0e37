#pragma once

#include <QtGlobal>

namespace kestrum {

// What is known of one side of a file: its size and modification time in
// whole seconds since 1970 (UTC); -1 where unknown (no local file, a server
// without SIZE or MDTM).
struct FileFacts {
  qint64 size = -1;
  qint64 modified = -1;
};

// The bytes at the end of the local copy that must equal the server's at
// the same offset before only the new bytes are fetched.
constexpr qint64 kResumeOverlap = 64 * 1024;

// How a listed file that exists locally is brought up to date.
struct FetchPlan {
  enum class Kind {
    Skip,   // same size and time: nothing is fetched
    Resume, // grown: fetch from `from`, check the overlap, append the rest
    Whole,  // anything else, or too little known: fetch it all
  };
  Kind kind = Kind::Whole;
  qint64 from = 0;    // Resume: where the server's bytes are read from
  qint64 overlap = 0; // Resume: bytes from `from` on that the local copy holds already

  bool operator==(const FetchPlan &) const = default;
};

// Decides from sizes and times alone; whether the overlap really matches
// is checked while the bytes arrive. A remote time that is not known never
// lets a file be skipped or resumed: the next run's comparison needs it.
FetchPlan planFetch(const FileFacts &local, const FileFacts &remote);

} // namespace kestrum
