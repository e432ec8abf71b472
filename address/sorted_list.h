// The sorted address list behind every list pane: items kept in display
// order, each with its selection, plus the pane's scroll position.
//
// Display order compares bytes with the ASCII letters A-Z folded to a-z;
// texts that this finds equal are ordered by their plain bytes, so "Alpha"
// comes before "alpha". Find exact ignores ASCII letter case the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "address/stop_request.h"
#include "address/text_store.h"

namespace zofrin {

// <0, 0 or >0 as `a` sorts before, with or after `b` in display order.
int CompareDisplay(std::string_view a, std::string_view b);
// True when the texts are equal ignoring ASCII letter case.
bool EqualFolded(std::string_view a, std::string_view b);

namespace sorted_detail {

// A text to sort, 16 bytes: the first eight folded bytes of the text,
// big-endian, for comparing without reading the text, and the text's word.
// A list keeps only the words (8 bytes an item, the flag telling whether
// the item is selected) and makes these while it sorts.
struct Item {
  std::uint64_t prefix;
  TextRef text;

  bool Selected() const { return text.Flag(); }
  void SetSelected(bool selected) { text.SetFlag(selected); }
};
static_assert(sizeof(Item) == 16);

}  // namespace sorted_detail

// Texts put in display order away from a list, for instance a file's worth
// at a time on the threads that scan the files, and then merged into a list
// in one step. A batch is a series of sorted runs: Sort makes what was added
// one run, AppendRun adds a sorted batch as a further run, MergeRuns makes
// the whole batch one run. Runs are merged as they come, so that few wait
// and a batch of n texts from k runs is merged in O(n log k). Running out of
// memory in Add or AppendRun leaves the batch as it was.
class SortedBatch {
 public:
  void Add(std::string_view text);
  // Texts added from now on that lie in `bytes` are kept there rather than
  // copied (see TextStore).
  void ShareBytes(SharedBytes bytes) { m_text.Share(std::move(bytes)); }
  // Makes room for `count` more texts of `bytes` bytes in all.
  void Reserve(std::size_t count, std::size_t bytes);
  // Sorts everything added into one run.
  void Sort();
  // Appends the texts of `run`, which must be sorted, as a further run.
  void AppendRun(const SortedBatch& run);
  void MergeRuns();
  void Clear();
  std::size_t Size() const { return m_items.size(); }
  // The index'th text in the order the batch holds them.
  std::string_view Text(std::size_t index) const;

 private:
  friend class SortedAddressList;

  std::string_view TextOf(TextRef item) const { return m_text.View(item); }
  std::size_t RunLength(std::size_t run) const;
  void MergeRunWithNext(std::size_t run);

  std::vector<TextRef> m_items;
  TextStore m_text;
  std::vector<std::size_t> m_runStarts;  // where each run begins, in order
};

class SortedAddressList {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Every change below either happens whole or, when memory runs out, not at
  // all (the exception is thrown on); Reset, Delete, DeleteWhere and the
  // selection never fail.
  void Reset();
  // Takes the items of `other` (leaving it empty) in place of this list's;
  // the pane's rows stay, the list shows from the top.
  void TakeItems(SortedAddressList&& other) noexcept;
  // Inserts `text` at its sorted place, after any equal items. The selection
  // of the other items stays. Answers the new item's index.
  std::size_t Insert(std::string_view text);
  // Inserts many texts at once; same result as inserting them one by one.
  // A `stop` heard while they are sorted leaves the list as it was.
  void InsertMany(std::span<const std::string_view> texts, const StopRequest* stop = nullptr);
  // The same for the texts of a batch, which is left empty.
  void InsertBatch(SortedBatch& batch);
  // Texts inserted from now on that lie in the bytes `texts` shares are
  // kept there rather than copied (see TextStore).
  void ShareWith(const TextStore& texts) { m_text.ShareWith(texts); }
  // Where the list keeps its texts.
  const TextStore& Texts() const { return m_text; }
  // Room for `count` more items.
  void Reserve(std::size_t count) { m_items.reserve(m_items.size() + count); }
  // Makes this list the items of `from` that from.DeleteWhere(selected)
  // would leave, with their selection and the first item shown, without
  // changing `from`. Its texts stay where `from` shares them. A `stop`
  // leaves this list as it was.
  void TakeKeptOf(const SortedAddressList& from, bool selected, const StopRequest* stop = nullptr);
  // Appends item `index` of `other`, unselected, as the last item; it must
  // not sort before the item there.
  void AppendItemOf(const SortedAddressList& other, std::size_t index);
  std::size_t Count() const { return m_items.size(); }
  bool Empty() const { return m_items.empty(); }
  // The item's text; valid until the list next changes.
  std::string_view Text(std::size_t index) const;
  // Calls fn(text) for every item's text, top to bottom. A list's texts may
  // lie anywhere in memory, so each is loaded a few items before its turn.
  template <class Fn>
  void ForEachText(Fn&& fn) const {
    constexpr std::size_t kAhead = 8;
    const std::size_t n = m_items.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(m_text.At(m_items[i + kAhead]));
      fn(TextOf(m_items[i]));
    }
  }
  void Delete(std::size_t index);

  // The first item after `start` (npos: from the top), searching down and
  // wrapping around to `start` itself, equal to `text` ignoring letter case;
  // npos when there is none.
  std::size_t FindExact(std::size_t start, std::string_view text) const;
  // The same search for the first item whose text begins with `prefix`
  // ignoring letter case; an empty prefix matches every item. Two binary
  // searches, however long the list.
  std::size_t FindPrefix(std::size_t start, std::string_view prefix) const;
  // The index of the item whose text equals `text` byte for byte, or npos.
  std::size_t FindByteExact(std::string_view text) const;

  bool IsSelected(std::size_t index) const { return m_items[index].Flag(); }
  void SetSel(bool select, std::size_t index);
  // Selects or deselects every item from `first` to `last`.
  void SetSelRange(bool select, std::size_t first, std::size_t last);
  void InvertSelection();
  std::size_t SelectedCount() const { return m_selected; }
  // The selected item when exactly one is selected, else the first selected
  // one, else npos.
  std::size_t CurrentItem() const;
  // The indexes of the selected items, in order.
  std::vector<std::size_t> SelectedIndexes() const;

  // Removes every selected (or, with `selected` false, every unselected)
  // item, calling removed(text) for each, lowest index first, and then
  // done(); the texts stay valid until done() returns. Answers how many
  // went.
  template <class Removed, class Done>
  std::size_t DeleteWhere(bool selected, Removed&& removed, Done&& done);
  template <class Removed>
  std::size_t DeleteWhere(bool selected, Removed&& removed) {
    return DeleteWhere(selected, removed, [] {});
  }

  // The first item shown. A pane tells the list how many rows it shows, so
  // that Scroll to stops where the pane stops.
  std::size_t TopIndex() const { return m_top; }
  void ScrollTo(std::size_t index);
  void SetPageRows(std::size_t rows);

  // <0, 0 or >0 as item `i` of `a` sorts before, with or after item `j` of
  // `b` in display order (0: their texts are equal).
  static int CompareItems(const SortedAddressList& a, std::size_t i, const SortedAddressList& b,
                          std::size_t j);
  // Whether any text the list holds, or held, has a zero byte.
  bool MayHoldZeroBytes() const;

  // Grows on every change, so that a pane knows when to draw again.
  std::uint64_t Revision() const { return m_revision; }
  // Changes whenever the items change (not their selection or the scroll
  // position), and is never the same for two different lists' changes: an
  // index into a list stays valid while this stays the same.
  std::uint64_t ItemsStamp() const { return m_itemsStamp; }

 private:
  // An item: its text's word, whose flag tells whether it is selected.
  using Item = TextRef;

  std::string_view TextOf(Item item) const { return m_text.View(item); }
  bool Less(Item a, Item b) const;
  // First index whose text is not folded-less than `text`.
  std::size_t LowerBoundFolded(std::string_view text) const;
  void Changed();
  void CompactIfWasteful() noexcept;

  std::vector<Item> m_items;
  TextStore m_text;
  std::size_t m_selected = 0;
  std::size_t m_top = 0;
  std::size_t m_pageRows = 1;
  std::uint64_t m_revision = 0;
  std::uint64_t m_itemsStamp = 0;
};

template <class Removed, class Done>
std::size_t SortedAddressList::DeleteWhere(bool selected, Removed&& removed, Done&& done) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const Item item = m_items[i];
    if (item.Flag() == selected) {
      removed(TextOf(item));
      m_text.Release(item);
    } else {
      m_items[kept++] = item;
    }
  }
  done();
  const std::size_t gone = m_items.size() - kept;
  m_items.resize(kept);
  m_selected = selected ? 0 : m_items.size();
  if (gone > 0) {
    CompactIfWasteful();
    Changed();
  }
  return gone;
}

}  // namespace zofrin
