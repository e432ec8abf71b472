#include "address/text_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zofrin {
namespace {

SharedBytes Bytes(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// Places `text` as the set and the list do: room first.
TextOffset PlaceWithRoom(TextStore& store, std::string_view text) {
  store.MakeRoom(text.size());
  return store.Place(text);
}

// Texts inside shared bytes are found there, not copied, and keep reading
// the same; texts elsewhere are copied. Nothing is written into the shared
// bytes, also when an own text is written over.
TEST(TextStoreTest, SharesWhatLiesInSharedBytesAndCopiesTheRest) {
  const SharedBytes file = Bytes("ann@example.com|bob@example.org");
  const std::string before = *file;
  TextStore store;
  ASSERT_TRUE(store.Share(file));
  const std::string_view ann(file->data(), 15);
  const std::string_view bob(file->data() + 16, 15);
  const std::string carl = "carl@example.net";

  const TextOffset a = PlaceWithRoom(store, ann);
  const TextOffset b = PlaceWithRoom(store, bob);
  const TextOffset c = PlaceWithRoom(store, carl);
  EXPECT_EQ(a.Block(), 1u);
  EXPECT_EQ(b.Block(), 1u);
  EXPECT_EQ(b.Place(), 16u);
  EXPECT_EQ(c.Block(), 0u);
  EXPECT_EQ(store.OwnSize(), carl.size());
  EXPECT_EQ(store.View(a, 15), "ann@example.com");
  EXPECT_EQ(store.View(b, 15), "bob@example.org");
  EXPECT_EQ(store.View(c, carl.size()), carl);
  EXPECT_EQ(store.Base().View(b, 15), "bob@example.org");

  EXPECT_EQ(store.Writable(a), nullptr);
  ASSERT_NE(store.Writable(c), nullptr);
  store.Writable(c)[0] = 'K';
  EXPECT_EQ(store.View(c, carl.size()), "Karl@example.net");
  EXPECT_EQ(*file, before);

  // A second store that shares the same bytes takes a text from the first
  // without reading or copying it.
  TextStore other;
  other.Share(file);
  other.MakeRoom(15);
  const TextOffset moved = other.PlaceFrom(store, b, 15);
  EXPECT_EQ(moved.Block(), 1u);
  EXPECT_EQ(other.OwnSize(), 0u);
  EXPECT_EQ(other.View(moved, 15), "bob@example.org");
}

// An offset names one of four blocks; texts from a fourth block of shared
// bytes are copied instead.
TEST(TextStoreTest, AFourthSharedBlockIsCopied) {
  std::vector<SharedBytes> blocks;
  TextStore store;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back(Bytes("block" + std::to_string(i) + "@example.com"));
    EXPECT_EQ(store.Share(blocks.back()), i < 3) << i;
  }
  EXPECT_EQ(store.SharedCount(), 3u);
  EXPECT_TRUE(store.Share(blocks[1]));  // already shared
  for (int i = 0; i < 4; ++i) {
    const std::string_view text = *blocks[i];
    const TextOffset offset = PlaceWithRoom(store, text);
    EXPECT_EQ(offset.Block(), i < 3 ? unsigned(i + 1) : 0u) << i;
    EXPECT_EQ(store.View(offset, text.size()), text);
  }
  EXPECT_EQ(store.OwnSize(), blocks[3]->size());
}

// Once half of the bytes, and enough of them, are no longer used, the texts
// in use move into own bytes and the shared bytes are let go; before that
// nothing moves.
TEST(TextStoreTest, CompactsOnlyWhenWastefulAndLetsSharedBytesGo) {
  const std::size_t n = 2 * TextStore::kCompactMinimum / 16;
  std::string all;
  for (std::size_t i = 0; i < n; ++i) all += "user" + std::to_string(100000 + i) + "@e.org";
  SharedBytes file = Bytes(all);
  const std::weak_ptr<const std::string> watch = file;
  TextStore store;
  store.Share(std::move(file));
  std::vector<TextOffset> offsets;
  for (std::size_t i = 0; i < n; ++i) {
    offsets.push_back(PlaceWithRoom(store, std::string_view(watch.lock()->data() + 16 * i, 16)));
  }
  const auto compact = [&](std::size_t keep) {
    store.CompactIfWasteful([&](auto&& move) {
      for (std::size_t i = 0; i < keep; ++i) move(offsets[i], 16);
    });
  };

  // Less than half unused: nothing moves.
  store.Release(16 * (n / 2 - 1));
  compact(n / 2 + 1);
  EXPECT_EQ(offsets[0].Block(), 1u);
  EXPECT_FALSE(watch.expired());

  // Half unused: the kept texts are copied and read the same.
  store.Release(16);
  const std::string first(store.View(offsets[0], 16));
  compact(n / 2);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(offsets[0].Block(), 0u);
  EXPECT_EQ(store.View(offsets[0], 16), first);
  EXPECT_EQ(store.View(offsets[n / 2 - 1], 16),
            "user" + std::to_string(100000 + n / 2 - 1) + "@e.org");
  EXPECT_EQ(store.Used(), store.Size());
}

}  // namespace
}  // namespace zofrin
