// Growing a vector before appending to it, so that the appends cannot fail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zofrin {

// Makes room for `more` elements in `v`, growing it geometrically. Running
// out of memory throws here, before anything is appended.
template <class T>
void MakeRoom(std::vector<T>& v, std::size_t more) {
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

}  // namespace zofrin
