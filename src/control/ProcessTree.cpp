#include "ProcessTree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace kestrum::tellurix {

bool ProcessTree::read(ProcessScan &scan, const std::function<bool()> &between) {
  nodes_.clear();
  if (!scan.ok())
    return false;
  ProcessReader reader(scan.procFd());
  while (const char *id = scan.nextId()) {
    ProcessReader::Stat stat;
    if (reader.stat(id, stat)) {
      Node node;
      node.pid = int32_t(strtol(id, nullptr, 10));
      node.parent = stat.parent;
      node.ended = stat.ended;
      node.nameLength = uint8_t(std::min(stat.name.size(), kNameBytes));
      memcpy(node.name, stat.name.data(), node.nameLength);
      nodes_.push_back(node);
    }
    if (between && !between())
      return false;
  }
  return true;
}

void ProcessTree::markDescendantsOf(int32_t root) {
  enum : uint8_t { Unknown, Yes, No, OnPath };
  std::unordered_map<int32_t, size_t> index;
  index.reserve(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i)
    index.emplace(nodes_[i].pid, i);
  std::vector<uint8_t> answer(nodes_.size(), Unknown);
  std::vector<size_t> path;
  for (size_t start = 0; start < nodes_.size(); ++start) {
    // Follow the parents until an answer is known; every process on the way
    // gets that answer, so each process is visited once overall.
    path.clear();
    size_t at = start;
    uint8_t found = No;
    while (true) {
      if (nodes_[at].pid == root) {
        found = No; // root itself is no descendant, but its children are
        break;
      }
      if (answer[at] == Yes || answer[at] == No) {
        found = answer[at];
        break;
      }
      if (answer[at] == OnPath) {
        found = No; // a loop of parents (changed while read): belongs nowhere
        break;
      }
      answer[at] = OnPath;
      path.push_back(at);
      if (nodes_[at].parent == root) {
        found = Yes;
        break;
      }
      const auto parent = index.find(nodes_[at].parent);
      if (parent == index.end()) {
        found = No; // parent 0, or gone meanwhile
        break;
      }
      at = parent->second;
    }
    for (const size_t i : path)
      answer[i] = found;
  }
  for (size_t i = 0; i < nodes_.size(); ++i)
    nodes_[i].descendant = answer[i] == Yes;
}

bool ProcessTree::hasLiveDescendant() const {
  for (const Node &node : nodes_)
    if (node.descendant && !node.ended)
      return true;
  return false;
}

} // namespace kestrum::tellurix
