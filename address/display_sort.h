// Sorting many items into display order (see CompareDisplay) at once.
//
// Items are sorted by the radix of their folded prefix, most significant
// byte first and in place, so no memory is needed beside the items. Items
// whose prefixes are equal are sorted further by the next eight folded bytes
// of their texts, and texts that are equal folded by comparison. Large
// inputs are shared out among a few threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "address/sorted_list.h"
#include "address/stop_request.h"

namespace zofrin {

// Below this many items everything is sorted on the calling thread.
inline constexpr std::size_t kParallelDisplaySortMin = std::size_t{1} << 17;
// Ranges of fewer items than this are sorted by comparison.
inline constexpr std::size_t kRadixDisplaySortMin = 64;

// The eight bytes of `text` from `from` on, A-Z folded to a-z, big-endian,
// with zeros past the end: the prefix of a sorted item when `from` is 0.
std::uint64_t FoldedKey(std::string_view text, std::size_t from = 0);

// Puts `items`, whose texts lie in `text` at their offsets and whose
// prefixes are FoldedKey of their texts, in display order: the order
// std::sort with CompareDisplay gives them. Uses up to `threads` threads (0:
// as many as the machine has cores, at most a few); falls back to the
// calling thread alone when no thread can be started. Never throws, and
// allocates nothing but the threads' bookkeeping. Once `stop` is requested
// the sort ends soon, the items all there but not in order.
void SortDisplayOrder(std::span<sorted_detail::Item> items, TextBase text, unsigned threads = 0,
                      const StopRequest* stop = nullptr) noexcept;
// Puts texts, each named by its word, in display order, as the sort above
// would put items of them. Items with their prefixes are made only for a
// share of the texts at a time: first the texts are split, in place, by
// their leading folded bytes into ranges of at most `chunk` texts (0: a
// sixteenth of them, at least 65536), and each range is then sorted on its
// own. Never throws; without memory for its buffers it sorts by
// comparison. Once `stop` is requested the sort ends soon, the texts all
// there but not in order.
void SortDisplayOrder(std::span<TextRef> texts, TextBase text, unsigned threads = 0,
                      const StopRequest* stop = nullptr, std::size_t chunk = 0) noexcept;

// Merges the sorted ranges [first, middle) and [middle, last) of texts in
// `text` into display order, a text of the first range before an equal one
// of the second. Never throws: without memory for a buffer as long as the
// second range it merges more slowly.
void MergeDisplayOrder(TextRef* first, TextRef* middle, TextRef* last,
                       const TextBase& text) noexcept;

// The same for texts lying at `text` + offset.
inline void SortDisplayOrder(std::span<sorted_detail::Item> items, const char* text,
                             unsigned threads = 0) noexcept {
  TextBase base;
  base.base[0] = text;
  SortDisplayOrder(items, base, threads);
}

}  // namespace zofrin
