#include "app/zofrin_doc.h"

#include "address/list_ops.h"

namespace zofrin {

void CZofrinDoc::DeleteContents() {
  m_setAddresses.Clear();
  m_keysRead.Reset();
  m_haveKeysRead = false;
  emit contentsDeleted();
}

ListFileError::Kind CZofrinDoc::Load(std::string&& bytes) {
  const ListFileError::Kind kind = ReadListAndKeys(std::move(bytes), m_setAddresses, m_keysRead);
  m_haveKeysRead = kind == ListFileError::Kind::kNone;
  return kind;
}

bool CZofrinDoc::TakeKeysRead(SortedAddressList& list) {
  if (!m_haveKeysRead) return false;
  list.TakeItems(std::move(m_keysRead));
  m_haveKeysRead = false;
  return true;
}

std::string CZofrinDoc::Store() const { return WriteListBytes(m_setAddresses); }

}  // namespace zofrin
