// The memory the folder sets are kept in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/linux/BlockArena.h"
#include "platform/linux/FoldedMultimap.h"

namespace classement::platform_linux {
namespace {

struct Piece {
  unsigned char* start;
  std::size_t bytes;
  unsigned char fill;
};

void Fill(const Piece& piece) { std::memset(piece.start, piece.fill, piece.bytes); }

bool Intact(const Piece& piece) {
  for (std::size_t i = 0; i < piece.bytes; ++i) {
    if (piece.start[i] != piece.fill) return false;
  }
  return true;
}

// Sizes from the smallest to a large table's buckets, across every way a piece is served.
const std::vector<std::size_t> kSizes = {1, 7, 8, 9, 24, 33, 279, 511, 512, 513, 4096, 600000,
                                         (1u << 20) - 1, 1u << 20, (2u << 20) + 5, 8u << 20};

TEST(BlockArena, PiecesOfEverySizeKeepTheirContentsThroughFreesAndReuse) {
  BlockArena arena;
  std::vector<Piece> pieces;
  unsigned char fill = 1;
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t bytes : kSizes) {
      pieces.push_back({static_cast<unsigned char*>(arena.Allocate(bytes)), bytes, fill++});
      Fill(pieces.back());
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pieces.back().start) % alignof(std::uint64_t), 0u) << bytes;
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) ASSERT_TRUE(Intact(pieces[i])) << pieces[i].bytes;
  // Every other piece freed and asked for again: the rest must not be touched.
  for (std::size_t i = 0; i < pieces.size(); i += 2) arena.Free(pieces[i].start, pieces[i].bytes);
  for (std::size_t i = 0; i < pieces.size(); i += 2) {
    pieces[i].start = static_cast<unsigned char*>(arena.Allocate(pieces[i].bytes));
    pieces[i].fill = fill++;
    Fill(pieces[i]);
  }
  for (const Piece& piece : pieces) ASSERT_TRUE(Intact(piece)) << piece.bytes;
  for (const Piece& piece : pieces) arena.Free(piece.start, piece.bytes);
}

TEST(BlockArena, AFreedSmallPieceServesTheNextOfItsSize) {
  BlockArena arena;
  void* first = arena.Allocate(40);
  void* other = arena.Allocate(64);
  arena.Free(first, 40);
  EXPECT_NE(arena.Allocate(64), first);  // another size: not this piece
  EXPECT_EQ(arena.Allocate(37), first);  // the same size once rounded
  arena.Free(other, 64);
}

TEST(BlockArena, ALargePieceIsAlignedForHugePagesAndGivenBackWhenFreed) {
  BlockArena arena;
  const std::size_t before = arena.mapped_bytes();
  const std::size_t bytes = (8u << 20) + 100;
  void* large = arena.Allocate(bytes);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % (2u << 20), 0u);
  EXPECT_GE(arena.mapped_bytes(), before + bytes);
  std::memset(large, 0xAB, bytes);
  arena.Free(large, bytes);
  EXPECT_EQ(arena.mapped_bytes(), before);
}

// Letters leaving the letters folder for their patients' folders: the memory the first set gives
// back is what the others take, so the arena hardly grows.
TEST(BlockArena, NamesMovedBetweenSetsOfOneArenaReuseTheirMemory) {
  BlockArena arena;
  FoldedMultimap<int> letters(arena);
  const int count = 200000;
  const auto name = [](int i) { return "Courrier " + std::to_string(1000000 + i) + ".doc"; };
  for (int i = 0; i < count; ++i) letters.Insert(name(i), i);
  const std::size_t full = arena.mapped_bytes();
  {
    std::deque<FoldedMultimap<int>> patients;
    for (int p = 0; p < 1000; ++p) patients.emplace_back(arena);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(letters.EraseFirst(name(i), [](const auto&) { return true; }));
      patients[static_cast<std::size_t>(i % 1000)].Insert(name(i), i);
    }
    EXPECT_TRUE(letters.empty());
    // The entries took no new block (the patients' buckets, of 256 each, are not kept in blocks).
    EXPECT_LE(arena.mapped_bytes(), full + (2u << 20));
    std::size_t found = 0;
    for (int i = 0; i < count; i += 97) {
      patients[static_cast<std::size_t>(i % 1000)].ForEachMatch(name(i), [&](const auto& entry) {
        found += entry.value == i;
        return true;
      });
    }
    EXPECT_EQ(found, static_cast<std::size_t>((count + 96) / 97));
  }
}

}  // namespace
}  // namespace classement::platform_linux
