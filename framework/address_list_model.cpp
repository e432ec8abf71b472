#include "framework/address_list_model.h"

#include "framework/job_runner.h"

namespace zofrin {

void AddressListModel::SetSel(bool select, std::size_t index) {
  m_data.list.SetSel(select, index);
  emit changed();
}

void AddressListModel::SetSelRange(bool select, std::size_t first, std::size_t last) {
  m_data.list.SetSelRange(select, first, last);
  emit changed();
}

void AddressListModel::InvertSelection() {
  m_data.list.InvertSelection();
  emit changed();
}

void AddressListModel::ScrollTo(std::size_t index) {
  m_data.list.ScrollTo(index);
  emit changed();
}

void AddressListModel::Replace(ListPane&& data) noexcept {
  // The old contents go only once the new are in place, so that a pane
  // drawn meanwhile never sees half of either.
  // The list's items are taken over, not the list itself: it keeps the rows
  // its pane shows and its revisions go on counting, so the pane sees a
  // change. The first item shown is the one the new list had.
  ListPane old;
  old.set = std::move(m_data.set);
  old.list.TakeItems(std::move(m_data.list));
  const std::size_t top = data.list.TopIndex();
  m_data.set = std::move(data.set);
  m_data.list.TakeItems(std::move(data.list));
  m_data.list.ScrollTo(top);
  emit changed();
  // A large list takes a while to give back.
  JobRunner::DropAside(std::move(old));
}

void AddressListModel::Clear() noexcept { Replace(ListPane{}); }

ListPane AddressListModel::Take() noexcept {
  ListPane taken;
  std::swap(taken.set, m_data.set);
  taken.list.TakeItems(std::move(m_data.list));
  emit changed();
  return taken;
}

}  // namespace zofrin
