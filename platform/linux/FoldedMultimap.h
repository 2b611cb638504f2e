// The names of one folder with a value each, found without regard to case (see CaseFold.h). Several
// names may match one another: a Linux folder may hold "a.doc" and "A.DOC" side by side.
//
// The letters folder may hold a million names and each letter looks a few of them up, mostly cold
// in the processor's caches. A node-based table pays a chain of dependent loads per lookup (bucket,
// node before, node, node after) and a division per node; this one probes a flat array of 8-byte
// slots, each holding part of its entry's hash and the entry's place, and reads the entries whose
// hash part matches, kept side by side in one array with short names held in place: about two
// cache lines per lookup. Linear probing keeps the table at most three quarters full; removal
// shifts the following slots back instead of leaving tombstones, and fills the entry's place with
// the last entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/CaseFold.h"

namespace classement::platform_linux {

template <typename Value>
class FoldedMultimap {
 public:
  struct Entry {
    std::string name;
    Value value{};
    std::uint64_t hash = 0;  // FoldHash of the name
  };

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Every entry, in no particular order. Any change to the map may move them.
  const std::vector<Entry>& entries() const { return entries_; }

  void Insert(std::string_view name, Value value) {
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) Grow();
    const std::uint64_t hash = FoldHash(name);
    entries_.push_back(Entry{std::string(name), value, hash});
    Place(hash, entries_.size() - 1);
  }

  // Calls `visit(Entry&)` for each entry whose name matches `name`, until it returns false.
  template <typename Visit>
  void ForEachMatch(std::string_view name, Visit&& visit) {
    if (entries_.empty()) return;
    const std::uint64_t hash = FoldHash(name);
    for (std::size_t at = Home(hash);; at = (at + 1) & Mask()) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) return;
      if (Tag(slot) != Tag(hash)) continue;
      Entry& entry = entries_[IndexOf(slot)];
      if (FoldEqual(entry.name, name) && !visit(entry)) return;
    }
  }
  template <typename Visit>
  void ForEachMatch(std::string_view name, Visit&& visit) const {
    const_cast<FoldedMultimap*>(this)->ForEachMatch(
        name, [&visit](const Entry& entry) { return visit(entry); });
  }

  // The entry under exactly this name (the same bytes), or nullptr. Any change may move it.
  Entry* FindExact(std::string_view name) {
    Entry* found = nullptr;
    ForEachMatch(name, [&](Entry& entry) {
      if (entry.name != name) return true;
      found = &entry;
      return false;
    });
    return found;
  }

  // Removes the entry under exactly this name; false when there is none.
  bool EraseExact(std::string_view name) {
    if (entries_.empty()) return false;
    const std::uint64_t hash = FoldHash(name);
    for (std::size_t at = Home(hash);; at = (at + 1) & Mask()) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) return false;
      if (Tag(slot) != Tag(hash) || entries_[IndexOf(slot)].name != name) continue;
      const std::size_t index = IndexOf(slot);
      Vacate(at);
      const std::size_t last = entries_.size() - 1;
      if (index != last) {
        slots_[SlotOf(entries_[last].hash, last)] = Encode(entries_[last].hash, index);
        entries_[index] = std::move(entries_[last]);
      }
      entries_.pop_back();
      return true;
    }
  }

 private:
  static constexpr std::size_t kFirstSize = 16;

  // A slot holds the hash's upper half and the entry's index plus one (0: empty).
  static std::uint64_t Encode(std::uint64_t hash, std::size_t index) {
    return (hash & 0xFFFFFFFF00000000ULL) | (static_cast<std::uint64_t>(index) + 1);
  }
  static std::uint64_t Tag(std::uint64_t value) { return value >> 32; }
  static std::size_t IndexOf(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFFFFFULL) - 1; }
  std::size_t Mask() const { return slots_.size() - 1; }
  std::size_t Home(std::uint64_t hash) const { return static_cast<std::size_t>(hash) & Mask(); }

  void Place(std::uint64_t hash, std::size_t index) {
    std::size_t at = Home(hash);
    while (slots_[at] != 0) at = (at + 1) & Mask();
    slots_[at] = Encode(hash, index);
  }

  // The slot that holds the entry at `index`.
  std::size_t SlotOf(std::uint64_t hash, std::size_t index) const {
    std::size_t at = Home(hash);
    while (IndexOf(slots_[at]) != index) at = (at + 1) & Mask();
    return at;
  }

  // Empties a slot, moving back each following slot of the run that may take its place (one whose
  // home does not lie cyclically after the hole and up to the slot itself).
  void Vacate(std::size_t hole) {
    for (std::size_t at = (hole + 1) & Mask(); slots_[at] != 0; at = (at + 1) & Mask()) {
      const std::size_t home = Home(entries_[IndexOf(slots_[at])].hash);
      const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
      if (stays) continue;
      slots_[hole] = slots_[at];
      hole = at;
    }
    slots_[hole] = 0;
  }

  void Grow() {
    slots_.assign(slots_.empty() ? kFirstSize : slots_.size() * 2, 0);
    for (std::size_t index = 0; index < entries_.size(); ++index) Place(entries_[index].hash, index);
  }

  std::vector<std::uint64_t> slots_;
  std::vector<Entry> entries_;
};

}  // namespace classement::platform_linux
