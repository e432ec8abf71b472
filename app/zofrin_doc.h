// The document: the program's one list of addresses, as an address set.
#pragma once

#include "address/address_set.h"
#include "address/sorted_list.h"
#include "framework/document.h"

namespace zofrin {

class CZofrinDoc : public CDocument {
  Q_OBJECT

 public:
  using CDocument::CDocument;

  void DeleteContents() override;
  // Reads the set and, at the same time, its keys in display order, which
  // the view then takes instead of sorting the set's keys itself.
  ListFileError::Kind Load(std::string&& bytes) override;
  std::string Store() const override;
  // Moves the keys read with the set into `list`; false when there are none
  // to take (a new list, or they were taken).
  bool TakeKeysRead(SortedAddressList& list);

  AddressSet m_setAddresses;

 signals:
  // The set was emptied: a list showing it empties too.
  void contentsDeleted();

 private:
  SortedAddressList m_keysRead;
};

}  // namespace zofrin
