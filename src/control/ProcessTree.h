#pragma once

// The processes of the system as parent links, read in one walk of /proc,
// and which of them descend from one process (the ones it started, their
// children, and so on).

#include "ProcessList.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kestrum::tellurix {

class ProcessTree {
public:
  // Process names are at most 15 bytes; only kernel threads have longer ones.
  static constexpr size_t kNameBytes = 32;

  struct Node {
    int32_t pid = 0;
    int32_t parent = 0;
    bool ended = false;      // ended, waiting to be reaped
    bool descendant = false; // set by markDescendantsOf
    uint8_t nameLength = 0;
    char name[kNameBytes]; // the kernel's name (cut to kNameBytes)
    std::string_view kernelName() const { return std::string_view(name, nameLength); }
  };

  // Walks the process folder once, reading each process's parent and state,
  // and calls between() after each process; when it answers false the walk
  // stops and read answers false. Also false when the folder cannot be read.
  bool read(ProcessScan &scan, const std::function<bool()> &between = {});

  // Marks every process whose chain of parents reaches root. A process whose
  // parent has gone was handed to another parent by the system and is no
  // longer root's descendant.
  void markDescendantsOf(int32_t root);

  const std::vector<Node> &nodes() const { return nodes_; }
  // Whether a marked descendant is still running.
  bool hasLiveDescendant() const;

private:
  std::vector<Node> nodes_;
};

} // namespace kestrum::tellurix
