// Memory for the folder sets' entries and buckets, carved from large blocks that the kernel may back
// with huge pages.
//
// A run looks up a few names a letter in sets that hold a million entries in all, and each lookup
// lands on memory no cache holds. With pages of 4 KiB, such a load also misses the processor's
// address translation cache, and the walk of the page tables costs as much again (in a virtual
// machine, several times as much). Blocks of 2 MiB advised as huge pages need one translation where
// ordinary pages need 512.
//
// A freed piece is kept for the next piece of its size and given back to the system only when the
// arena ends: the entries the letters folder gives back as letters leave it serve the patient
// folders they go to, which hold the same names. A large piece (a big table's buckets) gets a
// mapping of its own, in whole huge pages, given back as soon as it is freed.
//
// One arena serves one owner at a time (no locking).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace classement::platform_linux {

class BlockArena {
 public:
  BlockArena() = default;
  ~BlockArena();
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;

  // A piece of `bytes` bytes (at least one), aligned for any object of the sets. Throws
  // std::bad_alloc when the system has no memory left.
  void* Allocate(std::size_t bytes);
  // Gives back a piece from Allocate, with the size it was asked for.
  void Free(void* piece, std::size_t bytes);

  // Bytes taken from the system in blocks and own mappings, for the tests.
  std::size_t mapped_bytes() const { return mapped_bytes_; }

 private:
  static constexpr std::size_t kGrain = 8;
  static constexpr std::size_t kLargestSmallPiece = 512;
  static constexpr std::size_t kOwnMapping = std::size_t{1} << 20;  // from this size on
  static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;

  static std::size_t SizeClass(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain; }
  // A mapping of at least `bytes`, aligned on a huge page and advised as huge pages.
  void* Map(std::size_t bytes);
  void Unmap(void* start, std::size_t bytes);
  static std::size_t MappedSize(std::size_t bytes);

  struct FreePiece {
    FreePiece* next;
  };
  std::array<FreePiece*, kLargestSmallPiece / kGrain + 1> free_{};
  std::vector<void*> blocks_;
  char* next_ = nullptr;  // the unused rest of the newest block
  char* end_ = nullptr;
  std::size_t mapped_bytes_ = 0;
};

}  // namespace classement::platform_linux
