#include "address/export.h"

#include <algorithm>

namespace zofrin {

void AppendAddressLine(std::string& out, std::string_view address, bool commas) {
  out += address;
  out += commas ? ",\r\n" : "\r\n";
}

namespace {

// The lines of the items in [first, end) that `take` accepts. The text's
// size is worked out first, so that it is allocated once: grown as it is
// written, ten million addresses would hold up to twice its size meanwhile.
template <class Take>
std::string LinesOf(const SortedAddressList& list, std::size_t first, std::size_t end, bool commas,
                    Take&& take) {
  const std::size_t separator = commas ? 3 : 2;
  std::size_t size = 0;
  for (std::size_t i = first; i < end; ++i) {
    if (take(i)) size += list.Text(i).size() + separator;
  }
  std::string out;
  out.reserve(size);
  for (std::size_t i = first; i < end; ++i) {
    if (take(i)) AppendAddressLine(out, list.Text(i), commas);
  }
  return out;
}

}  // namespace

std::string SelectedText(const SortedAddressList& list, bool commas) {
  return LinesOf(list, 0, list.Count(), commas, [&](std::size_t i) { return list.IsSelected(i); });
}

std::string RangeText(const SortedAddressList& list, std::size_t first, std::size_t last,
                      bool commas) {
  const std::size_t end = last < list.Count() ? last + 1 : list.Count();
  return LinesOf(list, std::min(first, end), end, commas, [](std::size_t) { return true; });
}

bool NextGroup(const SortedAddressList& list, std::size_t size, Group& group) {
  if (list.SelectedCount() == 0 || size == 0) return false;
  group.first = list.CurrentItem();
  group.last = std::min(group.first + size - 1, list.Count() - 1);
  return true;
}

}  // namespace zofrin
