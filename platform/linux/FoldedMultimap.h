// The names of one folder with a value each, found without regard to case (see CaseFold.h). Several
// names may match one another: a Linux folder may hold "a.doc" and "A.DOC" side by side.
//
// The letters folder may hold a million names and each letter looks a few of them up, mostly cold
// in the processor's caches, where every dependent load costs a trip to memory. A standard
// unordered multimap pays four or five per lookup: the bucket, the node before the first of the
// bucket, the node, the name's own storage when it is long, and the node after. Here a bucket
// points at its first entry, and an entry holds its name in place: a lookup reads the bucket and
// the entries of its chain, about two cache lines. Entries and buckets come from an arena the
// table is given (see BlockArena.h), shared by the sets of one owner, so that the memory a folder
// gives back as letters leave it serves the folders they go to.
//
// A scope keeps apart the names of several owners held in one table (the subfolders of every
// folder): a name is found only in the scope it was put in. The scope goes into the hash in a way
// that gives one name a different hash in every scope.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "platform/linux/BlockArena.h"
#include "platform/text/CaseFold.h"

namespace classement::platform_linux {

using platform_text::FoldEqual;
using platform_text::FoldHash;

template <typename Value>
class FoldedMultimap {
 public:
  class Entry {
   public:
    std::string_view name() const { return {reinterpret_cast<const char*>(this + 1), length_}; }

   private:
    friend class FoldedMultimap;
    Entry(Value v, std::uint64_t hash, std::uint32_t length) : hash_(hash), length_(length), value(std::move(v)) {}
    Entry* next_ = nullptr;
    std::uint64_t hash_;  // the name's hash in its scope
    std::uint32_t length_;

   public:
    Value value;
    // The name's bytes follow the entry.
  };

  // The arena must outlive the table.
  explicit FoldedMultimap(BlockArena& arena) : arena_(&arena) {}
  FoldedMultimap(const FoldedMultimap&) = delete;
  FoldedMultimap& operator=(const FoldedMultimap&) = delete;
  ~FoldedMultimap() {
    for (std::size_t i = 0; i < bucket_count_; ++i) {
      for (Entry* entry = buckets_[i]; entry != nullptr;) {
        Entry* next = entry->next_;
        Destroy(entry);
        entry = next;
      }
    }
    arena_->Free(buckets_, bucket_count_ * sizeof(Entry*));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void Insert(std::string_view name, Value value, std::uint64_t scope = 0) {
    if (size_ + 1 > bucket_count_) Rehash(bucket_count_ == 0 ? kFirstBuckets : bucket_count_ * 2);
    // A file name has at most 255 bytes; a text beyond 4 GB would be kept cut short, never wrapped.
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), UINT32_MAX));
    name = name.substr(0, length);
    const std::uint64_t hash = Hash(name, scope);
    void* memory = arena_->Allocate(sizeof(Entry) + name.size());
    Entry* entry = new (memory) Entry(std::move(value), hash, length);
    if (!name.empty()) std::memcpy(reinterpret_cast<char*>(entry + 1), name.data(), name.size());
    Entry*& bucket = buckets_[Index(hash)];
    entry->next_ = bucket;
    bucket = entry;
    ++size_;
  }

  // Calls `visit(Entry&)` for each entry whose name matches `name`, until it returns false.
  template <typename Visit>
  void ForEachMatch(std::string_view name, Visit&& visit, std::uint64_t scope = 0) {
    if (size_ == 0) return;
    const std::uint64_t hash = Hash(name, scope);
    for (Entry* entry = buckets_[Index(hash)]; entry != nullptr;) {
      Entry* next = entry->next_;
      if (entry->hash_ == hash && FoldEqual(entry->name(), name) && !visit(*entry)) return;
      entry = next;
    }
  }
  template <typename Visit>
  void ForEachMatch(std::string_view name, Visit&& visit, std::uint64_t scope = 0) const {
    const_cast<FoldedMultimap*>(this)->ForEachMatch(
        name, [&visit](const Entry& entry) { return visit(entry); }, scope);
  }

  // Calls `visit(const Entry&)` for every entry, in no particular order.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t i = 0; i < bucket_count_; ++i) {
      for (const Entry* entry = buckets_[i]; entry != nullptr; entry = entry->next_) visit(*entry);
    }
  }

  // Removes the first entry that matches `name` in `scope` and that `chosen(const Entry&)` accepts;
  // false when there is none.
  template <typename Choose>
  bool EraseFirst(std::string_view name, Choose&& chosen, std::uint64_t scope = 0) {
    if (size_ == 0) return false;
    const std::uint64_t hash = Hash(name, scope);
    for (Entry** link = &buckets_[Index(hash)]; *link != nullptr; link = &(*link)->next_) {
      Entry* entry = *link;
      if (entry->hash_ != hash || !FoldEqual(entry->name(), name) || !chosen(*entry)) continue;
      *link = entry->next_;
      Destroy(entry);
      --size_;
      // A folder that empties (the letters folder, as the run goes) gives back its buckets too.
      if (bucket_count_ > kFirstBuckets && size_ * 4 < bucket_count_) Rehash(bucket_count_ / 2);
      return true;
    }
    return false;
  }

  void Clear() {
    FoldedMultimap empty(*arena_);
    std::swap(buckets_, empty.buckets_);
    std::swap(bucket_count_, empty.bucket_count_);
    std::swap(shift_, empty.shift_);
    std::swap(size_, empty.size_);
  }

 private:
  static constexpr std::size_t kFirstBuckets = 8;

  static std::uint64_t Hash(std::string_view name, std::uint64_t scope) {
    return FoldHash(name) ^ (scope * 0xC2B2AE3D27D4EB4FULL);  // odd: one product per scope
  }

  // Fibonacci hashing: the top bits of the product depend on every bit of the hash.
  std::size_t Index(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> shift_);
  }

  // `count` is a power of two, at least kFirstBuckets.
  void Rehash(std::size_t count) {
    Entry** const old = buckets_;
    const std::size_t old_count = bucket_count_;
    buckets_ = static_cast<Entry**>(arena_->Allocate(count * sizeof(Entry*)));
    std::fill_n(buckets_, count, nullptr);
    bucket_count_ = count;
    shift_ = 64;
    for (std::size_t n = count; n > 1; n /= 2) --shift_;
    for (std::size_t i = 0; i < old_count; ++i) {
      for (Entry* entry = old[i]; entry != nullptr;) {
        Entry* next = entry->next_;
        Entry*& bucket = buckets_[Index(entry->hash_)];
        entry->next_ = bucket;
        bucket = entry;
        entry = next;
      }
    }
    arena_->Free(old, old_count * sizeof(Entry*));
  }

  void Destroy(Entry* entry) {
    const std::size_t bytes = sizeof(Entry) + entry->length_;
    entry->~Entry();
    arena_->Free(entry, bytes);
  }

  BlockArena* arena_;
  Entry** buckets_ = nullptr;  // none, or a power of two of them
  std::size_t bucket_count_ = 0;
  unsigned shift_ = 64;
  std::size_t size_ = 0;
};

}  // namespace classement::platform_linux
