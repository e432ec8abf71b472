// One list of addresses as the program holds it: the address set and the
// sorted list that shows its keys, each once. The model owns both and is
// the only way their items change, so they stay in step; the panes that
// show the list hear of every change through `changed`.
//
// The selection and the scroll position live in the list and change
// through the model too (or through a pane, which gets the list from
// ListForPane): they do not touch what the list holds.
#pragma once

#include <QObject>
#include <cstddef>
#include <utility>

#include "address/list_ops.h"

namespace zofrin {

class AddressListModel : public QObject {
  Q_OBJECT

 public:
  explicit AddressListModel(QObject* parent = nullptr) : QObject(parent) {}

  const SortedAddressList& List() const { return m_data.list; }
  const AddressSet& Set() const { return m_data.set; }
  // Both at once, as the core's operations on a list and its set read them.
  const ListPane& Data() const { return m_data; }
  std::size_t Count() const { return m_data.list.Count(); }
  bool Empty() const { return m_data.list.Empty(); }
  // The list a pane draws and selects in; a pane changes only the
  // selection and the scroll position through it.
  SortedAddressList* ListForPane() { return &m_data.list; }

  // The selection and the first item shown.
  void SetSel(bool select, std::size_t index);
  void SetSelRange(bool select, std::size_t first, std::size_t last);
  void InvertSelection();
  void ScrollTo(std::size_t index);

  // Runs `change`, a core operation that changes list and set together
  // (whole, or when it fails not at all), and answers what it answers. The
  // panes are told afterwards, also when it failed.
  template <class Change>
  decltype(auto) Edit(Change&& change) {
    struct Tell {
      AddressListModel* model;
      ~Tell() { emit model->changed(); }
    } tell{this};
    return std::forward<Change>(change)(m_data);
  }
  // Puts `data`, made aside, in the place of the list and set in one step;
  // the old ones go. Cannot fail.
  void Replace(ListPane&& data) noexcept;
  void Clear() noexcept;
  // Takes the list and set out, leaving the model empty. Cannot fail.
  ListPane Take() noexcept;

 signals:
  // The items, the selection or the scroll position changed.
  void changed();

 private:
  ListPane m_data;
};

}  // namespace zofrin
