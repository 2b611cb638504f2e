// The folder sets' table, against a plain list that is searched name by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/CaseFold.h"
#include "platform/linux/FoldedMultimap.h"

namespace classement::platform_linux {
namespace {

using Pair = std::pair<std::string, int>;

std::vector<Pair> Matches(FoldedMultimap<int>& map, const std::string& name) {
  std::vector<Pair> found;
  map.ForEachMatch(name, [&](const FoldedMultimap<int>::Entry& entry) {
    found.emplace_back(std::string(entry.name()), entry.value);
    return true;
  });
  std::sort(found.begin(), found.end());
  return found;
}

// The entry under exactly this name (the same bytes), as the folder sets look for one to replace.
FoldedMultimap<int>::Entry* FindExact(FoldedMultimap<int>& map, const std::string& name) {
  FoldedMultimap<int>::Entry* found = nullptr;
  map.ForEachMatch(name, [&](FoldedMultimap<int>::Entry& entry) {
    if (entry.name() != name) return true;
    found = &entry;
    return false;
  });
  return found;
}

// Removes the entry under exactly this name, as the folder sets remove one.
bool EraseExact(FoldedMultimap<int>& map, const std::string& name) {
  return map.EraseFirst(name, [&](const FoldedMultimap<int>::Entry& entry) { return entry.name() == name; });
}

std::vector<Pair> Matches(const std::vector<Pair>& model, const std::string& name) {
  std::vector<Pair> found;
  for (const Pair& pair : model) {
    if (FoldEqual(pair.first, name)) found.push_back(pair);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Names in several letter cases, so that a name often has several matches, and enough of them for
// long runs of probes that wrap around the end of the table.
std::vector<std::string> NamePool() {
  std::vector<std::string> pool;
  for (int i = 0; i < 300; ++i) {
    const std::string stem = "Lettre" + std::to_string(i) + ".doc";
    pool.push_back(stem);
    if (i % 3 == 0) {
      std::string upper = stem;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
      pool.push_back(upper);
    }
    if (i % 7 == 0) pool.push_back("Été" + std::to_string(i));
    if (i % 7 == 0) pool.push_back("ÉTÉ" + std::to_string(i));
  }
  return pool;
}

TEST(FoldedMultimap, AgreesWithAPlainListThroughInsertionsReplacementsAndRemovals) {
  const std::vector<std::string> pool = NamePool();
  std::mt19937 random(20261215);
  for (int round = 0; round < 4; ++round) {
    BlockArena arena;
  FoldedMultimap<int> map(arena);
    std::vector<Pair> model;
    for (int step = 0; step < 6000; ++step) {
      const std::string& name = pool[random() % pool.size()];
      const auto in_model = std::find_if(model.begin(), model.end(), [&](const Pair& p) { return p.first == name; });
      // Grow for the first half of each round, shrink for the second: the table fills and empties.
      const bool growing = step < 3000;
      const unsigned roll = random() % 10;
      if (roll < (growing ? 6u : 2u)) {
        const int value = static_cast<int>(random() % 1000);
        if (in_model == model.end()) {
          map.Insert(name, value);
          model.emplace_back(name, value);
        } else {
          FoldedMultimap<int>::Entry* entry = FindExact(map, name);
          ASSERT_NE(entry, nullptr) << name;
          entry->value = value;
          in_model->second = value;
        }
      } else {
        const bool erased = EraseExact(map, name);
        ASSERT_EQ(erased, in_model != model.end()) << name;
        if (in_model != model.end()) model.erase(in_model);
      }
      ASSERT_EQ(map.size(), model.size());
      if (step % 97 == 0) {
        for (const std::string& probe : pool) {
          ASSERT_EQ(Matches(map, probe), Matches(model, probe)) << "step " << step << ", " << probe;
        }
      }
    }
    for (const std::string& probe : pool) ASSERT_EQ(Matches(map, probe), Matches(model, probe)) << probe;
  }
}

TEST(FoldedMultimap, KeepsEveryNameOfALargeFolderFindable) {
  BlockArena arena;
  FoldedMultimap<int> map(arena);
  const int count = 100000;
  for (int i = 0; i < count; ++i) map.Insert("C" + std::to_string(100000 + i) + ".DOC", i);
  for (int i = 0; i < count; i += 2) ASSERT_TRUE(EraseExact(map, "C" + std::to_string(100000 + i) + ".DOC"));
  ASSERT_EQ(map.size(), static_cast<std::size_t>(count / 2));
  for (int i = 0; i < count; ++i) {
    const auto found = Matches(map, "c" + std::to_string(100000 + i) + ".doc");
    if (i % 2 == 0) {
      ASSERT_TRUE(found.empty()) << i;
    } else {
      ASSERT_EQ(found, (std::vector<Pair>{{"C" + std::to_string(100000 + i) + ".DOC", i}})) << i;
    }
  }
  EXPECT_EQ(FindExact(map, "c100001.doc"), nullptr);  // exact means the same bytes
  EXPECT_FALSE(EraseExact(map, "c100001.doc"));
}

TEST(FoldedMultimap, VisitsEveryEntryOnceAndKeepsEntriesInPlaceThroughGrowthAndShrinking) {
  BlockArena arena;
  FoldedMultimap<int> map(arena);
  map.Insert("first.doc", -1);
  FoldedMultimap<int>::Entry* first = FindExact(map, "first.doc");
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 5000; ++i) map.Insert("n" + std::to_string(i), i);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(EraseExact(map, "n" + std::to_string(i))) << i;
  EXPECT_EQ(FindExact(map, "first.doc"), first);
  EXPECT_EQ(first->name(), "first.doc");
  map.Insert("", 7);  // the empty name is a name like another for the table
  map.Insert("second.doc", 2);
  std::vector<Pair> all;
  map.ForEach([&](const FoldedMultimap<int>::Entry& entry) { all.emplace_back(std::string(entry.name()), entry.value); });
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<Pair>{{"", 7}, {"first.doc", -1}, {"second.doc", 2}}));
}

TEST(FoldedMultimap, FindsAndErasesANameOnlyInItsOwnScope) {
  BlockArena arena;
  FoldedMultimap<int> map(arena);
  // Many owners with a subfolder of the same name, as when every patient folder holds "Archives".
  for (int owner = 1; owner <= 200; ++owner) map.Insert(owner % 2 == 0 ? "Archives" : "ARCHIVES", owner, owner);
  map.Insert("Archives", 0);  // the default scope is a scope like another
  for (int owner = 0; owner <= 200; ++owner) {
    std::vector<int> found;
    map.ForEachMatch("archives", [&](const FoldedMultimap<int>::Entry& entry) {
      found.push_back(entry.value);
      return true;
    }, owner);
    ASSERT_EQ(found, std::vector<int>{owner}) << owner;
  }
  const auto owned_by = [](int owner) { return [owner](const FoldedMultimap<int>::Entry& entry) { return entry.value == owner; }; };
  EXPECT_FALSE(map.EraseFirst("archives", owned_by(7), 8));
  EXPECT_TRUE(map.EraseFirst("archives", owned_by(7), 7));
  EXPECT_FALSE(map.EraseFirst("archives", owned_by(7), 7));
  EXPECT_EQ(map.size(), 200u);
  map.Clear();
  EXPECT_TRUE(map.empty());
  EXPECT_TRUE(Matches(map, "Archives").empty());
  map.Insert("Archives", 1);  // usable again after Clear
  EXPECT_EQ(Matches(map, "ARCHIVES"), (std::vector<Pair>{{"Archives", 1}}));
}

TEST(FoldedMultimap, StopsAtTheFirstMatchWhenAsked) {
  BlockArena arena;
  FoldedMultimap<int> map(arena);
  map.Insert("a.doc", 1);
  map.Insert("A.DOC", 2);
  map.Insert("A.doc", 3);
  int visited = 0;
  map.ForEachMatch("a.DOC", [&](const FoldedMultimap<int>::Entry&) {
    ++visited;
    return false;
  });
  EXPECT_EQ(visited, 1);
  EXPECT_EQ(Matches(map, "a.DOC").size(), 3u);
  EXPECT_TRUE(Matches(map, "b.doc").empty());
}

}  // namespace
}  // namespace classement::platform_linux
