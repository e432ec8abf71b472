#include "address/text_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zofrin {
namespace {

SharedBytes Bytes(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// Places `text` as the set and the list do: room first.
TextRef PlaceWithRoom(TextStore& store, std::string_view text) {
  store.MakeRoom(TextRef::Footprint(text.size()));
  return store.Place(text);
}

// Texts inside shared bytes are found there, not copied, and keep reading
// the same; texts elsewhere are copied. Nothing is written into the shared
// bytes.
TEST(TextStoreTest, SharesWhatLiesInSharedBytesAndCopiesTheRest) {
  const SharedBytes file = Bytes("ann@example.com|bob@example.org");
  const std::string before = *file;
  TextStore store;
  ASSERT_TRUE(store.Share(file));
  const std::string_view ann(file->data(), 15);
  const std::string_view bob(file->data() + 16, 15);
  const std::string carl = "carl@example.net";

  const TextRef a = PlaceWithRoom(store, ann);
  const TextRef b = PlaceWithRoom(store, bob);
  const TextRef c = PlaceWithRoom(store, carl);
  EXPECT_EQ(a.Block(), 1u);
  EXPECT_EQ(b.Block(), 1u);
  EXPECT_EQ(b.Place(), 16u);
  EXPECT_EQ(c.Block(), 0u);
  EXPECT_EQ(store.OwnSize(), carl.size());
  EXPECT_EQ(store.View(a), "ann@example.com");
  EXPECT_EQ(store.View(b), "bob@example.org");
  EXPECT_EQ(store.View(c), carl);
  EXPECT_EQ(store.Base().View(b), "bob@example.org");
  EXPECT_EQ(*file, before);

  // A second store that shares the same bytes takes a text from the first
  // without reading or copying it.
  TextStore other;
  other.Share(file);
  other.MakeRoom(15);
  const TextRef moved = other.PlaceFrom(store, b);
  EXPECT_EQ(moved.Block(), 1u);
  EXPECT_EQ(other.OwnSize(), 0u);
  EXPECT_EQ(other.View(moved), "bob@example.org");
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
    const TextRef ref = PlaceWithRoom(store, text);
    EXPECT_EQ(ref.Block(), i < 3 ? unsigned(i + 1) : 0u) << i;
    EXPECT_EQ(store.View(ref), text);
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
  std::vector<TextRef> offsets;
  for (std::size_t i = 0; i < n; ++i) {
    offsets.push_back(PlaceWithRoom(store, std::string_view(watch.lock()->data() + 16 * i, 16)));
  }
  const auto compact = [&](std::size_t keep) {
    store.CompactIfWasteful([&](auto&& move) {
      for (std::size_t i = 0; i < keep; ++i) move(offsets[i]);
    });
  };

  // Less than half unused: nothing moves.
  for (std::size_t i = n / 2 + 1; i < n; ++i) store.Release(offsets[i]);
  compact(n / 2 + 1);
  EXPECT_EQ(offsets[0].Block(), 1u);
  EXPECT_FALSE(watch.expired());

  // Half unused: the kept texts are copied and read the same.
  store.Release(offsets[n / 2]);
  const std::string first(store.View(offsets[0]));
  compact(n / 2);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(offsets[0].Block(), 0u);
  EXPECT_EQ(store.View(offsets[0]), first);
  EXPECT_EQ(store.View(offsets[n / 2 - 1]), "user" + std::to_string(100000 + n / 2 - 1) + "@e.org");
  EXPECT_EQ(store.Used(), store.Size());
}

// A word holds lengths below kLongLength; a longer text, also one lying in
// shared bytes, is kept in the own bytes behind its whole length, and reads
// back whole wherever it moves: placed from another store, compacted (with
// its word's flag), through the store's base.
TEST(TextStoreTest, TextsTooLongForAWordKeepTheirWholeLength) {
  const std::size_t lengths[] = {TextRef::kLongLength - 1, TextRef::kLongLength,
                                 TextRef::kLongLength + 1, 3 * TextRef::kLongLength};
  std::string all;
  for (const std::size_t length : lengths)
    all += std::string(length, static_cast<char>('a' + all.size() % 26));
  const SharedBytes file = Bytes(all);
  TextStore store;
  store.Share(file);
  std::vector<TextRef> refs;
  std::vector<std::string_view> texts;
  std::size_t at = 0;
  for (const std::size_t length : lengths) {
    texts.emplace_back(file->data() + at, length);
    at += length;
    refs.push_back(PlaceWithRoom(store, texts.back()));
    refs.back().SetFlag(refs.size() % 2 == 0);
  }
  EXPECT_EQ(store.OwnSize(), lengths[1] + lengths[2] + lengths[3] + 3 * TextRef::kLengthBytes);
  for (std::size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(refs[i].Long(), i > 0) << i;
    EXPECT_EQ(refs[i].Block(), i == 0 ? 1u : 0u) << i;
    EXPECT_EQ(store.View(refs[i]), texts[i]) << i;
    EXPECT_EQ(store.Base().View(refs[i]), texts[i]) << i;
    EXPECT_EQ(store.Length(refs[i]), lengths[i]) << i;
  }

  TextStore other;
  other.MakeRoom(TextRef::Footprint(lengths[3]));
  EXPECT_EQ(other.View(other.PlaceFrom(store, refs[3])), texts[3]);
  EXPECT_EQ(other.Used(), other.OwnSize());

  // With the first two let go, the rest move into fresh own bytes.
  store.Release(refs[0]);
  store.Release(refs[1]);
  store.Release(refs[2]);
  store.CompactIfWasteful([&](auto&& move) { move(refs[3]); });
  EXPECT_EQ(store.SharedCount(), 0u);
  EXPECT_EQ(store.View(refs[3]), texts[3]);
  EXPECT_TRUE(refs[3].Flag());
  EXPECT_EQ(store.Used(), store.Size());
}

}  // namespace
}  // namespace zofrin
