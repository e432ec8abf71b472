#include "address/display_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace zofrin {
namespace {

using sorted_detail::Item;

// Texts packed in one buffer, with their items, as a list holds them.
struct Packed {
  std::string text;
  std::vector<Item> items;

  void Add(const std::string& t) { items.push_back({FoldedKey(t), AppendStoredText(text, t)}); }
  std::string_view TextOf(const Item& item) const {
    TextBase base;
    base.base[0] = text.data();
    return base.View(item.text);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Item& item : items) out.emplace_back(TextOf(item));
    return out;
  }
};

// Random texts that put every part of the sort to work: case twins, long
// shared folded beginnings (past one and two keys of eight bytes), empty
// texts, zero bytes against the zeros past a text's end, bytes >= 0x80,
// and exact duplicates, as the extraction dialog's lists keep them.
std::vector<std::string> RandomTexts(std::size_t count, std::mt19937_64& rng) {
  static const std::string kStems[] = {"",
                                       "a",
                                       "contact@",
                                       "Contact@exa",
                                       "info@example.com",
                                       "INFO@EXAMPLE.COM.",
                                       "newsletter-subscribers@",
                                       std::string("ab\0\0\0\0\0\0\0\0c", 11),
                                       "\xE9t\xE9@caf\xE9.fr"};
  static const std::string kAlphabet = std::string("aAbBzZ09@._-[`\xC3\xE9\x7F\x80\xFF") + '\0';
  std::vector<std::string> texts;
  texts.reserve(count);
  while (texts.size() < count) {
    const std::uint64_t roll = rng() % 100;
    if (roll < 10 && !texts.empty()) {
      std::string twin = texts[rng() % texts.size()];
      for (char& c : twin) {
        if (std::isalpha(static_cast<unsigned char>(c)) && rng() % 3 == 0) c ^= 0x20;
      }
      texts.push_back(std::move(twin));
    } else if (roll < 13 && !texts.empty()) {
      texts.push_back(texts[rng() % texts.size()]);
    } else {
      std::string t = kStems[rng() % std::size(kStems)];
      for (std::size_t n = rng() % 12; n > 0; --n) t += kAlphabet[rng() % kAlphabet.size()];
      texts.push_back(std::move(t));
    }
  }
  return texts;
}

std::vector<std::string> ComparisonSorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end(),
            [](const std::string& a, const std::string& b) { return CompareDisplay(a, b) < 0; });
  return texts;
}

// The sort gives exactly the order of a comparison sort by CompareDisplay,
// at sizes around its thresholds and on one thread or several; the prefixes
// it borrows to sort long equal beginnings are given back.
TEST(DisplaySortTest, MatchesComparisonSort) {
  std::mt19937_64 rng(11);
  const std::size_t sizes[] = {0,
                               1,
                               2,
                               kRadixDisplaySortMin - 1,
                               kRadixDisplaySortMin,
                               3 * kRadixDisplaySortMin + 5,
                               kParallelDisplaySortMin - 1,
                               kParallelDisplaySortMin,
                               kParallelDisplaySortMin + 12345};
  for (const std::size_t size : sizes) {
    const std::vector<std::string> texts = RandomTexts(size, rng);
    const std::vector<std::string> expected = ComparisonSorted(texts);
    for (const unsigned threads : {1u, 2u, 3u}) {
      Packed packed;
      for (const std::string& t : texts) packed.Add(t);
      SortDisplayOrder(packed.items, packed.text.data(), threads);
      ASSERT_EQ(packed.Texts(), expected) << size << " texts on " << threads << " threads";
      for (const Item& item : packed.items) {
        ASSERT_EQ(item.prefix, FoldedKey(packed.TextOf(item)));
      }
    }
  }
}

// One large group of equal prefixes, one of texts equal but for case, and
// one of long texts that go on equal byte for byte and part (by a byte, by
// its case, by ending) at places around the eight-byte keys: too big for a
// comparison sort alone, they go through the deeper keys. A few texts too
// long for an item to hold their length part around that limit.
std::vector<std::string> EqualBeginnings(std::mt19937_64& rng) {
  std::vector<std::string> texts;
  const std::string kLong(300, 'x');
  const std::size_t kParts[] = {0, 7, 8, 9, 63, 64, 65, 150, 299};
  for (std::size_t i = 0; i < 3000; ++i) {
    std::string t = kLong;
    const std::size_t at = kParts[rng() % std::size(kParts)];
    switch (rng() % 4) {
      case 0: t[at] = 'X'; break;
      case 1: t[at] = 'y'; break;
      case 2: t.resize(at); break;
      default: break;  // the same text again
    }
    texts.push_back(std::move(t));
  }
  for (std::size_t i = 0; i < kParallelDisplaySortMin + 100; ++i) {
    std::string t = i % 2 ? "contact@" : "Contact@";
    for (std::size_t n = rng() % 20; n > 0; --n) t += "aAbB.-"[rng() % 6];
    texts.push_back(std::move(t));
  }
  for (std::size_t i = 0; i < 5000; ++i) {
    std::string t = "a.long.shared.local.part@example.com";
    for (char& c : t) {
      if (rng() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    texts.push_back(std::move(t));
  }
  const std::string kVeryLong(TextRef::kLongLength + 2, 'x');
  for (const std::size_t at :
       {std::size_t{8}, TextRef::kLongLength - 1, TextRef::kLongLength, TextRef::kLongLength + 1}) {
    for (const std::size_t length : {at, at + 1, kVeryLong.size()}) {
      std::string t = kVeryLong.substr(0, length);
      if (at < t.size()) t[at] = 'X';
      texts.push_back(t);
      if (at < t.size()) t[at] = 'y';
      texts.push_back(std::move(t));
    }
  }
  std::shuffle(texts.begin(), texts.end(), rng);
  return texts;
}

TEST(DisplaySortTest, LargeGroupsOfEqualBeginnings) {
  std::mt19937_64 rng(5);
  const std::vector<std::string> texts = EqualBeginnings(rng);
  const std::vector<std::string> expected = ComparisonSorted(texts);
  for (const unsigned threads : {1u, 2u}) {
    Packed packed;
    for (const std::string& t : texts) packed.Add(t);
    SortDisplayOrder(packed.items, packed.text.data(), threads);
    ASSERT_EQ(packed.Texts(), expected) << threads << " threads";
  }
}

// Texts named by their words alone, as a list keeps them.
struct Words {
  std::string text;
  std::vector<TextRef> words;

  explicit Words(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) words.push_back(AppendStoredText(text, t));
  }
  TextBase Base() const {
    TextBase base;
    base.base[0] = text.data();
    return base;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const TextRef word : words) out.emplace_back(Base().View(word));
    return out;
  }
};

// Words are split by their leading bytes into ranges of at most a chunk,
// down to texts that part only after many bytes, and each range is sorted
// on its own: in chunks of one text, of a few, or as the lists do.
TEST(DisplaySortTest, WordsSortAsItemsDo) {
  std::mt19937_64 rng(11);
  const std::vector<std::string> sets[] = {RandomTexts(kParallelDisplaySortMin + 12345, rng),
                                           EqualBeginnings(rng)};
  for (const std::vector<std::string>& texts : sets) {
    const std::vector<std::string> expected = ComparisonSorted(texts);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{100}, std::size_t{0}}) {
      for (const unsigned threads : {1u, 2u}) {
        Words words(texts);
        SortDisplayOrder(words.words, words.Base(), threads, nullptr, chunk);
        ASSERT_EQ(words.Texts(), expected)
            << "chunks of " << chunk << ", " << threads << " threads";
      }
    }
  }
}

// Merging two sorted runs gives the sorted whole, and of equal texts the
// first run's come first: they lie first in the bytes, so their places
// tell (empty texts all have the same place).
TEST(DisplaySortTest, MergedRunsKeepTheFirstRunsTextsFirst) {
  std::mt19937_64 rng(12);
  for (const std::size_t size : {0, 1, 2, 9, 1000, 20000}) {
    std::vector<std::string> texts = RandomTexts(size, rng);
    const std::size_t middle = size == 0 ? 0 : rng() % (size + 1);
    std::vector<std::string> first(texts.begin(), texts.begin() + middle);
    std::vector<std::string> second(texts.begin() + middle, texts.end());
    first = ComparisonSorted(first);
    second = ComparisonSorted(second);
    std::vector<std::string> both = first;
    both.insert(both.end(), second.begin(), second.end());
    Words words(both);
    MergeDisplayOrder(words.words.data(), words.words.data() + middle,
                      words.words.data() + words.words.size(), words.Base());
    ASSERT_EQ(words.Texts(), ComparisonSorted(texts)) << size;
    for (std::size_t i = 1; i < size; ++i) {
      if (words.Base().View(words.words[i]) == words.Base().View(words.words[i - 1])) {
        ASSERT_LE(words.words[i - 1].Place(), words.words[i].Place()) << size << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zofrin
