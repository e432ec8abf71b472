#include "app/zofrin_doc.h"

#include "address/list_ops.h"

namespace zofrin {

void CZofrinDoc::DeleteContents() {
  m_setAddresses.Clear();
  m_keysRead.Reset();
  emit contentsDeleted();
}

ListFileError::Kind CZofrinDoc::Load(std::string&& bytes) {
  return ReadListAndKeys(std::move(bytes), m_setAddresses, m_keysRead);
}

bool CZofrinDoc::TakeKeysRead(SortedAddressList& list) {
  // A file that failed to read leaves no keys: the document is emptied.
  if (m_keysRead.Empty()) return false;
  list.TakeItems(std::move(m_keysRead));
  return true;
}

std::string CZofrinDoc::Store() const { return WriteListBytes(m_setAddresses); }

}  // namespace zofrin
