// The document: the program's one list of addresses, as an address set
// with the sorted list that shows it (the list model).
#pragma once

#include <memory>

#include "framework/address_list_model.h"
#include "framework/document.h"

namespace zofrin {

class CZofrinDoc : public CDocument {
  Q_OBJECT

 public:
  using CDocument::CDocument;
  ~CZofrinDoc() override;

  void DeleteContents() override;
  // Reads the set and, at the same time, its keys in display order.
  ListFileError::Kind ReadAside(std::string&& bytes) override;
  void CommitRead() noexcept override;
  void DropRead() noexcept override;
  std::string Store() const override;

  AddressListModel& Addresses() { return m_addresses; }
  const AddressListModel& Addresses() const { return m_addresses; }

 private:
  AddressListModel m_addresses;
  std::unique_ptr<ListPane> m_read;
};

}  // namespace zofrin
