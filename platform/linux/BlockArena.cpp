#include "platform/linux/BlockArena.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

// Under AddressSanitizer, the pieces not handed out are marked unaddressable, so that a use of an
// entry after its removal is still caught although the memory stays ours.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CLASSEMENT_POISON(start, bytes) ASAN_POISON_MEMORY_REGION(start, bytes)
#define CLASSEMENT_UNPOISON(start, bytes) ASAN_UNPOISON_MEMORY_REGION(start, bytes)
#else
#define CLASSEMENT_POISON(start, bytes) ((void)(start), (void)(bytes))
#define CLASSEMENT_UNPOISON(start, bytes) ((void)(start), (void)(bytes))
#endif

namespace classement::platform_linux {
namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

BlockArena::~BlockArena() {
  for (void* block : blocks_) {
    CLASSEMENT_UNPOISON(block, kBlockBytes);
    Unmap(block, kBlockBytes);
  }
}

void* BlockArena::Allocate(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes <= kLargestSmallPiece) {
    const std::size_t size_class = SizeClass(bytes);
    if (FreePiece* piece = free_[size_class]; piece != nullptr) {
      CLASSEMENT_UNPOISON(piece, size_class * kGrain);
      free_[size_class] = piece->next;
      return piece;
    }
    const std::size_t size = size_class * kGrain;
    if (static_cast<std::size_t>(end_ - next_) < size) {
      // The rest of the full block (less than the largest small piece) stays unused.
      blocks_.reserve(blocks_.size() + 1);
      next_ = static_cast<char*>(Map(kBlockBytes));
      end_ = next_ + kBlockBytes;
      blocks_.push_back(next_);
      CLASSEMENT_POISON(next_, kBlockBytes);
    }
    void* piece = next_;
    next_ += size;
    CLASSEMENT_UNPOISON(piece, size);
    return piece;
  }
  if (bytes >= kOwnMapping) return Map(bytes);
  return ::operator new(bytes);
}

void BlockArena::Free(void* piece, std::size_t bytes) {
  if (piece == nullptr) return;
  if (bytes == 0) bytes = 1;
  if (bytes <= kLargestSmallPiece) {
    const std::size_t size_class = SizeClass(bytes);
    auto* freed = static_cast<FreePiece*>(piece);
    freed->next = free_[size_class];
    free_[size_class] = freed;
    CLASSEMENT_POISON(freed, size_class * kGrain);
    return;
  }
  if (bytes >= kOwnMapping) {
    Unmap(piece, bytes);
    return;
  }
  ::operator delete(piece);
}

std::size_t BlockArena::MappedSize(std::size_t bytes) { return RoundUp(bytes, kBlockBytes); }

void* BlockArena::Map(std::size_t bytes) {
  const std::size_t size = MappedSize(bytes);
  // Only a range aligned on a huge page can be backed by one: map a huge page more than needed and
  // give back what lies before and after the aligned range.
  const std::size_t reserved = size + kBlockBytes;
  void* start = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = RoundUp(address, kBlockBytes);
  if (aligned > address) munmap(start, aligned - address);
  if (const std::uintptr_t tail = address + reserved - (aligned + size); tail > 0) {
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  }
  // Without huge pages (switched off, or an old kernel) the advice fails and the pages stay small.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  mapped_bytes_ += size;
  return reinterpret_cast<void*>(aligned);
}

void BlockArena::Unmap(void* start, std::size_t bytes) {
  const std::size_t size = MappedSize(bytes);
  munmap(start, size);
  mapped_bytes_ -= size;
}

}  // namespace classement::platform_linux
