#include "address/display_sort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "address/run_both.h"

namespace zofrin {
namespace {

using sorted_detail::Item;

// Fewer items than this whose keys are all the same are sorted by comparison
// rather than by further keys: a few comparisons each cost less than going
// on a key at a time, above all where texts are long and alike.
constexpr std::size_t kDeeperKeysMin = 1024;

constexpr unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The eight bytes of `word` with A-Z folded to a-z, all at once: a byte
// below 0x80 gets 0x20 added when it is at least 'A' and not above 'Z'.
std::uint64_t FoldWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low = word & ~kHigh;
  const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
  const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
  const std::uint64_t upper = atLeastA & ~aboveZ & ~word & kHigh;
  return word | (upper >> 2);
}

// Byte `byte` (0 the most significant) of an item's key.
unsigned Digit(const Item& item, unsigned byte) {
  return static_cast<unsigned>(item.prefix >> (56 - 8 * byte)) & 0xFF;
}

// Where each byte's bucket begins, from the count of each byte among n
// items: in bounds and in next, which the partition moves on as it fills;
// bounds[256] is n.
void BucketStarts(const std::size_t (&count)[256], std::size_t n, std::size_t (&bounds)[257],
                  std::size_t (&next)[256]) {
  std::size_t sum = 0;
  for (unsigned d = 0; d < 256; ++d) {
    bounds[d] = next[d] = sum;
    sum += count[d];
  }
  bounds[256] = n;
}

// Splits [first, last), whose keys agree before byte `byte`, by that byte,
// in place (American flag sort): afterwards the items whose byte is d stand
// in [first + bounds[d], first + bounds[d + 1]). Answers false, with the
// items untouched, when they all have the same byte there.
bool Partition(Item* first, Item* last, unsigned byte, std::size_t (&bounds)[257]) {
  std::size_t count[256] = {};
  for (const Item* p = first; p != last; ++p) ++count[Digit(*p, byte)];
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (count[Digit(*first, byte)] == n) return false;
  std::size_t next[256];
  BucketStarts(count, n, bounds, next);
  for (unsigned d = 0; d < 256; ++d) {
    // Each item taken out of bucket d's unsorted part is carried to its own
    // bucket, and the one it displaces onwards, until one for d turns up.
    const std::size_t end = bounds[d + 1];
    while (next[d] < end) {
      Item item = first[next[d]];
      unsigned digit = Digit(item, byte);
      while (digit != d) {
        // Each bucket fills from its front; loading its slots a few ahead
        // keeps the walk from waiting on memory once there are more buckets
        // than the processor follows by itself.
        __builtin_prefetch(first + std::min(next[digit] + 16, n - 1), 1);
        std::swap(item, first[next[digit]++]);
        digit = Digit(item, byte);
      }
      first[next[d]++] = item;
    }
  }
  return true;
}

class Sorter {
 public:
  Sorter(TextBase text, const StopRequest* stop) : m_text(text), m_stop(stop) {}

  bool Stopped() const { return m_stop != nullptr && m_stop->Requested(); }

  // Sorts [first, last), whose keys agree before byte `byte`. At level 0 an
  // item's key is its prefix; at a deeper level k the prefixes of the range
  // were all equal and were replaced by the folded bytes from 8k on, which
  // decide among them as the prefix did among the others.
  void Sort(Item* first, Item* last, unsigned byte, std::size_t level) const {
    for (;;) {
      // A stop is heard at every large range: the items are all still
      // there, only not in order.
      if (static_cast<std::size_t>(last - first) >= kStopCheckMin && Stopped()) return;
      if (static_cast<std::size_t>(last - first) < kRadixDisplaySortMin) {
        SortByComparison(first, last);
        return;
      }
      if (byte == 0 && std::all_of(first + 1, last, [&](const Item& item) {
            return item.prefix == first->prefix;
          })) {
        byte = 8;
      }
      if (byte == 8 && static_cast<std::size_t>(last - first) < kDeeperKeysMin) {
        SortByComparison(first, last);
        return;
      }
      if (byte == 8) {
        // Every key in the range is the same. As far as the texts go on
        // equal folded, the keys would be the same too: they are passed over
        // rather than looked at eight bytes at a time.
        const std::size_t deeper = std::max(level + 1, SharedBytes(first, last, level) / 8);
        if (level == 0) {
          const std::uint64_t prefix = first->prefix;
          if (!NextKeys(first, last, deeper)) {
            SortByComparison(first, last);
            return;
          }
          Sort(first, last, 0, deeper);
          for (Item* p = first; p != last; ++p) p->prefix = prefix;
          return;
        }
        if (!NextKeys(first, last, deeper)) {
          SortByComparison(first, last);
          return;
        }
        level = deeper;
        byte = 0;
        continue;
      }
      std::size_t bounds[257];
      if (!Partition(first, last, byte++, bounds)) continue;
      // The largest bucket goes on in this loop and the others by recursion:
      // each recursion has at most half the items, so the depth stays below
      // log2 of the count.
      unsigned largest = 0;
      for (unsigned d = 1; d < 256; ++d) {
        if (bounds[d + 1] - bounds[d] > bounds[largest + 1] - bounds[largest]) largest = d;
      }
      for (unsigned d = 0; d < 256; ++d) {
        if (d != largest && bounds[d + 1] - bounds[d] > 1) {
          Sort(first + bounds[d], first + bounds[d + 1], byte, level);
        }
      }
      last = first + bounds[largest + 1];
      first += bounds[largest];
    }
  }

 private:
  std::string_view TextOf(const Item& item) const { return m_text.View(item.text); }

  bool Less(const Item& a, const Item& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return CompareDisplay(TextOf(a), TextOf(b)) < 0;
  }

  void SortByComparison(Item* first, Item* last) const {
    std::sort(first, last, [this](const Item& a, const Item& b) { return Less(a, b); });
  }

  // How many leading bytes the texts of the range, whose keys up to level
  // `level` are all the same, share with the first one, folded, as far as
  // that reaches past the keys of the next level; less than that tells
  // nothing.
  std::size_t SharedBytes(const Item* first, const Item* last, std::size_t level) const {
    const std::size_t known = 8 * (level + 1);
    const std::size_t enough = known + 8;
    const char* const lead = TextOf(*first).data();
    std::size_t shared = TextOf(*first).size();
    for (const Item* p = first + 1; p != last && shared >= enough; ++p) {
      const std::string_view view = TextOf(*p);
      const char* const text = view.data();
      const std::size_t n = std::min<std::size_t>(shared, view.size());
      // Texts as long as the keys so far are equal folded that far.
      std::size_t i = std::min(known, n);
      for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, lead + i, 8);
        std::memcpy(&y, text + i, 8);
        if (x != y && FoldWord(x) != FoldWord(y)) break;
      }
      while (i < n && Fold(static_cast<unsigned char>(lead[i])) ==
                          Fold(static_cast<unsigned char>(text[i]))) {
        ++i;
      }
      shared = i;
    }
    return shared;
  }

  // Gives the items the keys of level `level`, when any text reaches past
  // the bytes of the keys before; answers false, touching nothing, when none
  // does and the keys could tell nothing more.
  bool NextKeys(Item* first, Item* last, std::size_t level) const {
    const std::size_t from = 8 * level;
    if (std::none_of(first, last,
                     [&](const Item& item) { return m_text.Length(item.text) > from; })) {
      return false;
    }
    for (Item* p = first; p != last; ++p) p->prefix = FoldedKey(TextOf(*p), from);
    return true;
  }

  static constexpr std::size_t kStopCheckMin = 4096;
  TextBase m_text;
  const StopRequest* m_stop;
};

// A range of the items whose keys agree before `byte`, sorted by one thread.
struct Task {
  Item* first;
  Item* last;
  unsigned byte;
  std::size_t Size() const { return static_cast<std::size_t>(last - first); }
};

// Sorts on `threads` threads: the items are split by their leading key bytes
// until no range holds more than a small share of them, and the threads
// then take the ranges, largest first. Throws when there is no memory for
// the bookkeeping; the items are then all there, perhaps in another order.
void SortInParallel(const Sorter& sorter, Item* first, Item* last, unsigned threads) {
  constexpr std::size_t kMaxTasks = 4096;
  std::vector<Task> tasks;
  tasks.reserve(kMaxTasks);

  const std::size_t n = static_cast<std::size_t>(last - first);
  const std::size_t share = std::max<std::size_t>(n / (4 * threads), kRadixDisplaySortMin);
  tasks.push_back({first, last, 0});
  while (tasks.size() + 256 <= kMaxTasks) {
    const auto largest =
        std::max_element(tasks.begin(), tasks.end(),
                         [](const Task& a, const Task& b) { return a.Size() < b.Size(); });
    if (largest->Size() <= share) break;
    Task task = *largest;
    std::size_t bounds[257];
    while (task.byte < 8 && !Partition(task.first, task.last, task.byte, bounds)) ++task.byte;
    if (task.byte == 8) {
      // Equal keys throughout; the range stays whole.
      *largest = task;
      break;
    }
    ++task.byte;
    tasks.erase(largest);
    for (unsigned d = 0; d < 256; ++d) {
      if (bounds[d + 1] - bounds[d] > 1) {
        tasks.push_back({task.first + bounds[d], task.first + bounds[d + 1], task.byte});
      }
    }
  }
  std::sort(tasks.begin(), tasks.end(),
            [](const Task& a, const Task& b) { return a.Size() > b.Size(); });

  std::atomic<std::size_t> next{0};
  auto work = [&]() noexcept {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < tasks.size();) {
      if (sorter.Stopped()) return;
      sorter.Sort(tasks[i].first, tasks[i].last, tasks[i].byte, 0);
    }
  };
  // The threads there are, this one included, share all the ranges.
  WorkerThreads workers;
  workers.Reserve(threads - 1);
  for (unsigned t = 1; t < threads && workers.Start(work); ++t) {
  }
  work();
  workers.Join();
}

// Fewer texts than this are sorted at once, not split first.
constexpr std::size_t kChunkMin = std::size_t{1} << 16;
// Texts that still agree this far are sorted together however many they are.
constexpr std::size_t kMaxSplitDepth = 16;

// FoldedKey of a whole text, eight bytes at once where it has them.
std::uint64_t LeadingKey(std::string_view text) {
  if constexpr (std::endian::native == std::endian::little) {
    if (text.size() >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data(), 8);
      return __builtin_bswap64(FoldWord(word));
    }
  }
  return FoldedKey(text);
}

bool RefLess(const TextBase& text, TextRef a, TextRef b) {
  return CompareDisplay(text.View(a), text.View(b)) < 0;
}

// The folded byte `depth` of a text, 0 past its end (as in its keys).
unsigned char DigitAt(const TextBase& text, TextRef ref, std::size_t depth) {
  const std::string_view view = text.View(ref);
  return depth < view.size() ? Fold(static_cast<unsigned char>(view[depth])) : 0;
}

// A range of texts that agree, folded, before byte `depth`.
struct RefRange {
  TextRef* first;
  TextRef* last;
  std::size_t depth;
  std::size_t Size() const { return static_cast<std::size_t>(last - first); }
};

// Sorts a range through items with their prefixes, made in `buffer`; by
// comparison when there is no memory for them.
void SortRange(const Sorter& sorter, const TextBase& text, const RefRange& range,
               std::vector<Item>& buffer) {
  const std::size_t n = range.Size();
  try {
    buffer.resize(n);
  } catch (const std::bad_alloc&) {
    std::sort(range.first, range.last, [&](TextRef a, TextRef b) { return RefLess(text, a, b); });
    return;
  }
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(text.At(range.first[i + kAhead]));
    buffer[i] = {LeadingKey(text.View(range.first[i])), range.first[i]};
  }
  sorter.Sort(buffer.data(), buffer.data() + n,
              static_cast<unsigned>(std::min<std::size_t>(range.depth, 8)), 0);
  for (std::size_t i = 0; i < n; ++i) range.first[i] = buffer[i].text;
}

// Splits `range` by its texts' folded byte at range.depth (the next byte
// where they do not all agree), in place, with `digits` holding each text's
// byte beside it; appends the parts of more than one text to `parts`.
void SplitRange(const TextBase& text, RefRange range, unsigned char* digits,
                std::vector<RefRange>& parts) {
  const std::size_t n = range.Size();
  std::size_t count[256];
  for (;;) {
    std::fill(std::begin(count), std::end(count), 0);
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(text.At(range.first[i + kAhead]));
      digits[i] = DigitAt(text, range.first[i], range.depth);
      ++count[digits[i]];
    }
    if (count[digits[0]] != n) break;
    if (++range.depth >= kMaxSplitDepth) {
      parts.push_back(range);
      return;
    }
  }
  std::size_t bounds[257];
  std::size_t next[256];
  BucketStarts(count, n, bounds, next);
  for (unsigned d = 0; d < 256; ++d) {
    const std::size_t end = bounds[d + 1];
    while (next[d] < end) {
      TextRef ref = range.first[next[d]];
      unsigned char digit = digits[next[d]];
      while (digit != d) {
        const std::size_t to = next[digit]++;
        std::swap(ref, range.first[to]);
        std::swap(digit, digits[to]);
      }
      range.first[next[d]] = ref;
      digits[next[d]++] = digit;
    }
  }
  for (unsigned d = 0; d < 256; ++d) {
    if (bounds[d + 1] - bounds[d] > 1) {
      parts.push_back({range.first + bounds[d], range.first + bounds[d + 1], range.depth + 1});
    }
  }
}

// Splits the texts into ranges of at most `chunk` and sorts each range, on
// up to `threads` threads. Throws when there is no memory for the
// bookkeeping; the texts are then all there, perhaps in another order.
void SortRefs(const Sorter& sorter, const TextBase& text, std::span<TextRef> texts,
              unsigned threads, std::size_t chunk) {
  std::vector<RefRange> ranges;
  if (texts.size() <= chunk) {
    ranges.push_back({texts.data(), texts.data() + texts.size(), 0});
  } else {
    std::vector<unsigned char> digits(texts.size());
    std::vector<RefRange> waiting{{texts.data(), texts.data() + texts.size(), 0}};
    while (!waiting.empty()) {
      if (sorter.Stopped()) return;
      const RefRange range = waiting.back();
      waiting.pop_back();
      if (range.Size() <= chunk || range.depth >= kMaxSplitDepth) {
        ranges.push_back(range);
        continue;
      }
      SplitRange(text, range, digits.data(), waiting);
    }
  }
  // The largest first, so that the threads end at about the same time.
  std::sort(ranges.begin(), ranges.end(),
            [](const RefRange& a, const RefRange& b) { return a.Size() > b.Size(); });
  std::atomic<std::size_t> next{0};
  auto work = [&]() noexcept {
    std::vector<Item> buffer;
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < ranges.size();) {
      if (sorter.Stopped()) return;
      SortRange(sorter, text, ranges[i], buffer);
    }
  };
  WorkerThreads workers;
  if (threads >= 2 && texts.size() >= kParallelDisplaySortMin) {
    workers.Reserve(threads - 1);
    for (unsigned t = 1; t < threads && workers.Start(work); ++t) {
    }
  }
  work();
  workers.Join();
}

}  // namespace

std::uint64_t FoldedKey(std::string_view text, std::size_t from) {
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    key <<= 8;
    if (i < text.size()) key |= Fold(static_cast<unsigned char>(text[i]));
  }
  return key;
}

void SortDisplayOrder(std::span<Item> items, TextBase text, unsigned threads,
                      const StopRequest* stop) noexcept {
  if (items.size() < 2) return;
  const Sorter sorter(text, stop);
  if (threads == 0) threads = std::min(std::thread::hardware_concurrency(), 8u);
  if (threads >= 2 && items.size() >= kParallelDisplaySortMin) {
    try {
      SortInParallel(sorter, items.data(), items.data() + items.size(), threads);
      return;
    } catch (const std::bad_alloc&) {
      // No memory for the bookkeeping: the items, all still there, are
      // sorted here from the start.
    }
  }
  sorter.Sort(items.data(), items.data() + items.size(), 0, 0);
}

}  // namespace zofrin

namespace zofrin {

void SortDisplayOrder(std::span<TextRef> texts, TextBase text, unsigned threads,
                      const StopRequest* stop, std::size_t chunk) noexcept {
  if (texts.size() < 2) return;
  const Sorter sorter(text, stop);
  if (threads == 0) threads = std::min(std::thread::hardware_concurrency(), 8u);
  if (chunk == 0) chunk = std::max(kChunkMin, texts.size() / 16);
  try {
    SortRefs(sorter, text, texts, threads, chunk);
  } catch (const std::bad_alloc&) {
    // No memory for the bookkeeping: the texts, all still there, are
    // sorted by comparison.
    std::sort(texts.begin(), texts.end(),
              [&](TextRef a, TextRef b) { return RefLess(text, a, b); });
  }
}

void MergeDisplayOrder(TextRef* first, TextRef* middle, TextRef* last,
                       const TextBase& text) noexcept {
  if (first == middle || middle == last) return;
  const auto less = [&](TextRef a, TextRef b) { return RefLess(text, a, b); };
  if (!less(*middle, *(middle - 1))) return;  // already in order
  std::vector<TextRef> right;
  try {
    right.assign(middle, last);
  } catch (const std::bad_alloc&) {
    std::inplace_merge(first, middle, last, less);
    return;
  }
  // From the back: the larger of the two last texts goes last, the second
  // range's on a tie. The two texts compared are known by their leading
  // keys, which most often decide; texts a few places ahead are loaded
  // meanwhile, as the texts of a list lie anywhere in memory.
  constexpr std::ptrdiff_t kAhead = 12;
  TextRef* left = middle;  // one past the first range's last text not yet placed
  std::size_t r = right.size();
  TextRef* out = last;
  std::uint64_t leftKey = LeadingKey(text.View(*(left - 1)));
  std::uint64_t rightKey = LeadingKey(text.View(right[r - 1]));
  for (;;) {
    if (left - first > kAhead) __builtin_prefetch(text.At(*(left - 1 - kAhead)));
    if (r > kAhead) __builtin_prefetch(text.At(right[r - 1 - kAhead]));
    const bool leftLast =
        rightKey < leftKey || (rightKey == leftKey &&
                               CompareDisplay(text.View(right[r - 1]), text.View(*(left - 1))) < 0);
    if (leftLast) {
      *--out = *--left;
      if (left == first) break;
      leftKey = LeadingKey(text.View(*(left - 1)));
    } else {
      *--out = right[--r];
      if (r == 0) break;
      rightKey = LeadingKey(text.View(right[r - 1]));
    }
  }
  std::copy(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(r), first);
}

}  // namespace zofrin
