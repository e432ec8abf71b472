#include "address/sorted_list.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "address/display_sort.h"
#include "address/make_room.h"

namespace zofrin {
namespace {

constexpr unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Folded comparison: <0, 0, >0. Bytes that are the same are the same folded
// too, so stretches of equal bytes are passed over eight at a time and only
// the bytes that differ are folded. When the texts are equal folded,
// `plain` tells how their bytes compare; it is left alone otherwise.
int CompareFolded(std::string_view a, std::string_view b, int& plain) {
  const std::size_t n = std::min(a.size(), b.size());
  int firstDifference = 0;
  std::size_t i = 0;
  while (i < n) {
    if constexpr (std::endian::native == std::endian::little) {
      while (i + 8 <= n) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
          i += static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
          break;
        }
        i += 8;
      }
    }
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) break;
    const unsigned char rawX = static_cast<unsigned char>(a[i]);
    const unsigned char rawY = static_cast<unsigned char>(b[i]);
    const unsigned char x = Fold(rawX);
    const unsigned char y = Fold(rawY);
    if (x != y) return x < y ? -1 : 1;
    if (firstDifference == 0) firstDifference = rawX < rawY ? -1 : 1;
    ++i;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  plain = firstDifference;
  return 0;
}

int CompareFolded(std::string_view a, std::string_view b) {
  int plain;
  return CompareFolded(a, b, plain);
}

// Display order of two texts that lie in `store`.
bool ItemLess(const TextStore& store, TextRef a, TextRef b) {
  return CompareDisplay(store.View(a), store.View(b)) < 0;
}

// Merges items [0, middle) and [middle, end) of `items`, sorted, whose texts
// lie in `store`; an item of the first part goes before an equal one of the
// second.
void MergeItems(std::vector<TextRef>& items, std::size_t middle, const TextStore& store) {
  MergeDisplayOrder(items.data(), items.data() + middle, items.data() + items.size(), store.Base());
}

}  // namespace

int CompareDisplay(std::string_view a, std::string_view b) {
  int plain = 0;
  const int folded = CompareFolded(a, b, plain);
  return folded != 0 ? folded : plain;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareFolded(a, b) == 0;
}

void SortedBatch::Add(std::string_view text) {
  // Room first, so that running out of memory leaves the batch as it was.
  MakeRoom(m_items, 1);
  m_text.MakeRoom(TextRef::Footprint(text.size()));
  m_items.push_back(m_text.Place(text));
}

void SortedBatch::Reserve(std::size_t count, std::size_t bytes) {
  m_items.reserve(m_items.size() + count);
  m_text.Reserve(bytes);
}

void SortedBatch::Sort() {
  // Display order is total, so any sort gives the order of one-by-one
  // insertion.
  SortDisplayOrder(m_items, m_text.Base());
  m_runStarts.assign(m_items.empty() ? 0 : 1, 0);
}

void SortedBatch::AppendRun(const SortedBatch& run) {
  if (run.m_items.empty()) return;
  MakeRoom(m_items, run.m_items.size());
  m_text.MakeRoom(run.m_text.Used());
  MakeRoom(m_runStarts, 1);
  m_runStarts.push_back(m_items.size());
  for (TextRef item : run.m_items) m_items.push_back(m_text.Append(run.TextOf(item)));
  // The runs waiting are kept as a merge sort of runs keeps them: each
  // longer than the next two together, and each longer than the next, so
  // that there are O(log n) of them and the whole batch is merged with
  // O(n log k) work for k runs, whatever their lengths.
  for (;;) {
    const std::size_t n = m_runStarts.size();
    if (n < 2) break;
    if ((n >= 3 && RunLength(n - 3) <= RunLength(n - 2) + RunLength(n - 1)) ||
        (n >= 4 && RunLength(n - 4) <= RunLength(n - 3) + RunLength(n - 2))) {
      MergeRunWithNext(RunLength(n - 3) < RunLength(n - 1) ? n - 3 : n - 2);
    } else if (RunLength(n - 2) <= RunLength(n - 1)) {
      MergeRunWithNext(n - 2);
    } else {
      break;
    }
  }
}

std::size_t SortedBatch::RunLength(std::size_t run) const {
  const std::size_t end = run + 1 < m_runStarts.size() ? m_runStarts[run + 1] : m_items.size();
  return end - m_runStarts[run];
}

void SortedBatch::MergeRunWithNext(std::size_t run) {
  const std::size_t first = m_runStarts[run];
  const std::size_t middle = m_runStarts[run + 1];
  const std::size_t last = run + 2 < m_runStarts.size() ? m_runStarts[run + 2] : m_items.size();
  m_runStarts.erase(m_runStarts.begin() + static_cast<std::ptrdiff_t>(run + 1));
  MergeDisplayOrder(m_items.data() + first, m_items.data() + middle, m_items.data() + last,
                    m_text.Base());
}

void SortedBatch::MergeRuns() {
  while (m_runStarts.size() >= 2) {
    const std::size_t n = m_runStarts.size();
    MergeRunWithNext(n >= 3 && RunLength(n - 3) < RunLength(n - 1) ? n - 3 : n - 2);
  }
}

void SortedBatch::Clear() {
  m_items.clear();
  m_text.Clear();
  m_runStarts.clear();
}

std::string_view SortedBatch::Text(std::size_t index) const { return TextOf(m_items[index]); }

bool SortedAddressList::Less(Item a, Item b) const { return ItemLess(m_text, a, b); }

void SortedAddressList::Changed() {
  static std::atomic<std::uint64_t> stamps{0};
  ++m_revision;
  m_itemsStamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
  if (m_top >= m_items.size()) m_top = m_items.empty() ? 0 : m_items.size() - 1;
}

void SortedAddressList::Reset() {
  m_items = {};
  m_text.Clear();
  m_selected = 0;
  m_top = 0;
  Changed();
}

void SortedAddressList::TakeItems(SortedAddressList&& other) noexcept {
  m_items = std::move(other.m_items);
  m_text = std::move(other.m_text);
  m_selected = other.m_selected;
  m_top = 0;
  other.Reset();
  Changed();
}

std::size_t SortedAddressList::Insert(std::string_view text) {
  // Room first, so that running out of memory leaves the list as it was.
  MakeRoom(m_items, 1);
  m_text.MakeRoom(TextRef::Footprint(text.size()));
  const Item item = m_text.Place(text);
  const auto at = std::upper_bound(m_items.begin(), m_items.end(), item,
                                   [this](Item a, Item b) { return Less(a, b); });
  const std::size_t index = static_cast<std::size_t>(at - m_items.begin());
  m_items.insert(at, item);
  Changed();
  return index;
}

void SortedAddressList::InsertMany(std::span<const std::string_view> texts,
                                   const StopRequest* stop) {
  if (texts.empty()) return;
  std::size_t bytes = 0;
  for (std::string_view text : texts) bytes += TextRef::Footprint(text.size());
  m_text.Reserve(bytes);
  const std::size_t old = m_items.size();
  m_items.reserve(old + texts.size());
  const TextStore::Mark mark = m_text.Marked();
  for (std::string_view text : texts) m_items.push_back(m_text.Place(text));
  auto less = [this](Item a, Item b) { return Less(a, b); };
  // Display order is total (texts compare equal only when their bytes are),
  // so any sort puts the new items as inserting them one by one would; the
  // merge keeps them after equal items already there. Texts that come in
  // display order already, such as a part of another list, are not sorted
  // again.
  const std::span<Item> added = std::span<Item>(m_items).subspan(old);
  if (!std::is_sorted(added.begin(), added.end(), less)) {
    SortDisplayOrder(added, m_text.Base(), 0, stop);
    if (stop != nullptr && stop->Requested()) {
      m_items.resize(old);
      m_text.Rewind(mark);
      stop->Throw();
    }
  }
  MergeItems(m_items, old, m_text);
  Changed();
}

void SortedAddressList::InsertBatch(SortedBatch& batch) {
  batch.MergeRuns();
  if (batch.m_items.empty()) return;
  if (m_items.empty()) {
    // Nothing to merge with: the batch's texts and order are taken as they are.
    m_items.swap(batch.m_items);
    std::swap(m_text, batch.m_text);
  } else {
    MakeRoom(m_items, batch.m_items.size());
    m_text.MakeRoom(batch.m_text.Used());
    const std::size_t old = m_items.size();
    for (TextRef item : batch.m_items) m_items.push_back(m_text.Append(batch.TextOf(item)));
    // New items go after equal ones already there, as Insert puts them.
    MergeItems(m_items, old, m_text);
  }
  batch.Clear();
  Changed();
}

void SortedAddressList::AppendItemOf(const SortedAddressList& other, std::size_t index) {
  const Item item = other.m_items[index];
  // Room first, so that running out of memory leaves the list as it was.
  MakeRoom(m_items, 1);
  m_text.MakeRoom(TextRef::Footprint(other.m_text.Length(item)));
  m_items.push_back(m_text.PlaceFrom(other.m_text, item));
  Changed();
}

void SortedAddressList::TakeKeptOf(const SortedAddressList& from, bool selected,
                                   const StopRequest* stop) {
  SortedAddressList made;
  std::size_t count = 0, ownBytes = 0;
  for (const Item item : from.m_items) {
    if (item.Flag() == selected) continue;
    ++count;
    if (item.Block() == 0) ownBytes += TextRef::Footprint(from.m_text.Length(item));
  }
  if (count > 0) made.m_text.ShareWith(from.m_text);
  made.m_items.reserve(count);
  made.m_text.Reserve(ownBytes);
  StopPoll poll(stop);
  for (const Item item : from.m_items) {
    if (item.Flag() == selected) continue;
    poll.Tick();
    Item kept = made.m_text.PlaceFrom(from.m_text, item);
    kept.SetFlag(!selected);
    made.m_items.push_back(kept);
  }
  made.m_selected = selected ? 0 : count;
  made.m_top = from.m_top;
  made.m_pageRows = from.m_pageRows;
  m_items.swap(made.m_items);
  std::swap(m_text, made.m_text);
  m_selected = made.m_selected;
  m_top = made.m_top;
  m_pageRows = made.m_pageRows;
  // Shared bytes that now hold only a few of the texts are let go.
  CompactIfWasteful();
  Changed();
}

std::string_view SortedAddressList::Text(std::size_t index) const { return TextOf(m_items[index]); }

void SortedAddressList::Delete(std::size_t index) {
  if (index >= m_items.size()) return;
  if (m_items[index].Flag()) --m_selected;
  m_text.Release(m_items[index]);
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
  CompactIfWasteful();
  Changed();
}

std::size_t SortedAddressList::LowerBoundFolded(std::string_view text) const {
  const auto at = std::lower_bound(
      m_items.begin(), m_items.end(), text,
      [&](Item item, std::string_view key) { return CompareFolded(TextOf(item), key) < 0; });
  return static_cast<std::size_t>(at - m_items.begin());
}

namespace {

// The first index after `start` (npos: from the top) within [first, last),
// wrapping around to `start` itself: the items of a search stand together.
std::size_t NextInRange(std::size_t start, std::size_t first, std::size_t last) {
  if (first == last) return SortedAddressList::npos;
  if (start != SortedAddressList::npos && start + 1 >= first && start + 1 < last) return start + 1;
  return first;  // from the top, before the range, or wrapped around past the end
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && CompareFolded(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

std::size_t SortedAddressList::FindExact(std::size_t start, std::string_view text) const {
  // Items equal ignoring case stand together: [first, last).
  const std::size_t first = LowerBoundFolded(text);
  std::size_t last = first;
  while (last < m_items.size() && EqualFolded(TextOf(m_items[last]), text)) ++last;
  return NextInRange(start, first, last);
}

std::size_t SortedAddressList::FindPrefix(std::size_t start, std::string_view prefix) const {
  // Items that begin with the prefix, ignoring case, stand together from the
  // first item not below it: two binary searches find them.
  const std::size_t first = LowerBoundFolded(prefix);
  const auto end =
      std::partition_point(m_items.begin() + static_cast<std::ptrdiff_t>(first), m_items.end(),
                           [&](Item item) { return StartsWithFolded(TextOf(item), prefix); });
  return NextInRange(start, first, static_cast<std::size_t>(end - m_items.begin()));
}

std::size_t SortedAddressList::FindByteExact(std::string_view text) const {
  for (std::size_t i = LowerBoundFolded(text); i < m_items.size(); ++i) {
    const std::string_view item = TextOf(m_items[i]);
    if (!EqualFolded(item, text)) break;
    if (item == text) return i;
  }
  return npos;
}

void SortedAddressList::SetSel(bool select, std::size_t index) {
  if (index >= m_items.size()) return;
  Item& item = m_items[index];
  if (item.Flag() != select) {
    item.SetFlag(select);
    select ? ++m_selected : --m_selected;
    ++m_revision;
  }
}

void SortedAddressList::SetSelRange(bool select, std::size_t first, std::size_t last) {
  if (m_items.empty() || first > last || first >= m_items.size()) return;
  last = std::min(last, m_items.size() - 1);
  for (std::size_t i = first; i <= last; ++i) {
    // Nothing is left to deselect once the last selected item is.
    if (!select && m_selected == 0) break;
    Item& item = m_items[i];
    if (item.Flag() != select) {
      item.SetFlag(select);
      select ? ++m_selected : --m_selected;
    }
  }
  ++m_revision;
}

void SortedAddressList::InvertSelection() {
  for (Item& item : m_items) item.SetFlag(!item.Flag());
  m_selected = m_items.size() - m_selected;
  ++m_revision;
}

std::size_t SortedAddressList::CurrentItem() const {
  if (m_selected == 0) return npos;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].Flag()) return i;
  }
  return npos;
}

std::vector<std::size_t> SortedAddressList::SelectedIndexes() const {
  std::vector<std::size_t> indexes;
  indexes.reserve(m_selected);
  for (std::size_t i = 0; i < m_items.size() && indexes.size() < m_selected; ++i) {
    if (m_items[i].Flag()) indexes.push_back(i);
  }
  return indexes;
}

void SortedAddressList::SetPageRows(std::size_t rows) {
  m_pageRows = std::max<std::size_t>(rows, 1);
  ScrollTo(m_top);
}

void SortedAddressList::ScrollTo(std::size_t index) {
  const std::size_t count = m_items.size();
  const std::size_t lastTop = count > m_pageRows ? count - m_pageRows : 0;
  const std::size_t top = std::min(index, lastTop);
  if (top != m_top) {
    m_top = top;
    ++m_revision;
  }
}

int SortedAddressList::CompareItems(const SortedAddressList& a, std::size_t i,
                                    const SortedAddressList& b, std::size_t j) {
  // Two lists are compared item by item from the top, most often: the texts
  // a few items further are loaded meanwhile, as they lie anywhere in memory.
  constexpr std::size_t kAhead = 8;
  if (i + kAhead < a.m_items.size()) __builtin_prefetch(a.m_text.At(a.m_items[i + kAhead]));
  if (j + kAhead < b.m_items.size()) __builtin_prefetch(b.m_text.At(b.m_items[j + kAhead]));
  return CompareDisplay(a.TextOf(a.m_items[i]), b.TextOf(b.m_items[j]));
}

bool SortedAddressList::MayHoldZeroBytes() const { return m_text.MayHoldZeroBytes(); }

void SortedAddressList::CompactIfWasteful() noexcept {
  m_text.CompactIfWasteful([&](auto&& move) {
    for (Item& item : m_items) move(item);
  });
}

}  // namespace zofrin
