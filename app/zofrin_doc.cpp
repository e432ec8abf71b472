/*
 * Reads a list file into a pane held aside, and only CommitRead moves it into the document's
 * model, so a read that fails or is dropped leaves the shown list as it was; Store writes the
 * model's current set.
 */
#include "app/zofrin_doc.h"

#include "address/list_ops.h"

namespace zofrin {

CZofrinDoc::~CZofrinDoc() = default;

void CZofrinDoc::DeleteContents() {
  m_read.reset();
  m_addresses.Clear();
}

ListFileError::Kind CZofrinDoc::ReadAside(std::string&& bytes) {
  auto read = std::make_unique<ListPane>();
  const ListFileError::Kind kind = ReadListAndKeys(std::move(bytes), read->set, read->list);
  if (kind == ListFileError::Kind::kNone) m_read = std::move(read);
  return kind;
}

void CZofrinDoc::CommitRead() noexcept {
  if (!m_read) return;
  m_addresses.Replace(std::move(*m_read));
  m_read.reset();
}

void CZofrinDoc::DropRead() noexcept { m_read.reset(); }

std::string CZofrinDoc::Store() const { return WriteListBytes(m_addresses.Set()); }

}  // namespace zofrin
