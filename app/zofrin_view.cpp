#include "app/zofrin_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

#include "address/export.h"
#include "address/list_ops.h"
#include "address/scanner.h"
#include "address/validity.h"
#include "app/address_dialogs.h"
#include "app/command_table.h"
#include "app/zofrin_doc.h"
#include "dialogs/extract_dlg.h"
#include "dialogs/lists_dlg.h"
#include "framework/busy_cursor.h"
#include "framework/clipboard.h"
#include "framework/count_label.h"
#include "framework/dialog_units.h"
#include "framework/message_box.h"
#include "framework/text_codec.h"
#include "resources/accessible_texts.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

// The form, in dialog units.
constexpr int kFormWidth = 305, kFormHeight = 152;

}  // namespace

CZofrinView::CZofrinView(CZofrinDoc* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
  const DialogUnits units(font());
  m_pane = new CListPane(&m_listMain, this);
  m_pane->setObjectName(QStringLiteral("mainList"));
  m_pane->setAccessibleName(FromProgramText(texts::kMainListName));
  m_pane->setWhatsThis(FromProgramText(texts::kMainListHelp));
  m_pane->setGeometry(units.Rect(0, 0, 305, 136));
  m_pane->installEventFilter(this);
  m_count = new CountLabel(this);
  m_count->setObjectName(QStringLiteral("countLine"));
  // As wide as the form leaves it, margins alike on both sides: a count of
  // any size shows whole.
  m_count->setGeometry(units.Rect(9, 140, kFormWidth - 18, 8));
  m_count->SetText(FromProgramText(texts::kAddressCountPrefix) + QLatin1Char('0'));
  m_pane->SetCountLine(m_count);
  setFixedSize(FormSize());
  connect(m_pane, &CListPane::selectionChanged, this, &CZofrinView::stateChanged);
  // The list empties with the set, so that an old list and a new one being
  // read never take memory at the same time.
  connect(document, &CZofrinDoc::contentsDeleted, this, [this] { m_listMain.Reset(); });
}

QSize CZofrinView::FormSize() const { return DialogUnits(font()).Size(kFormWidth, kFormHeight); }

void CZofrinView::OnInitialUpdate() {
  // A list read from a file comes with its keys in display order already.
  // Otherwise the old items go first, so that the old and the new list never
  // need memory at the same time. Should the new one not fit, the list
  // stays empty and the caller empties the document to match.
  if (!m_document->TakeKeysRead(m_listMain)) {
    m_listMain.Reset();
    RebuildList(m_listMain, m_document->m_setAddresses);
  }
  m_nGroupSize = 50;
  m_pane->Refresh();
  RefreshCount();
  emit stateChanged();
}

void CZofrinView::RefreshCount() {
  m_strCount = FromProgramText(texts::kAddressCountPrefix) + QString::number(m_listMain.Count());
  m_count->SetText(m_strCount);
}

void CZofrinView::ShowList() {
  RefreshCount();
  m_pane->Refresh();
  emit stateChanged();
}

std::size_t CZofrinView::FindAddress(std::string_view address) {
  if (!m_document->m_setAddresses.Contains(address)) return SortedAddressList::npos;
  const std::size_t index = m_listMain.FindByteExact(address);
  if (index != SortedAddressList::npos) {
    m_listMain.ScrollTo(index);
    m_pane->Refresh();
  }
  return index;
}

bool CZofrinView::OnUpdateDelete() const { return m_listMain.SelectedCount() > 0; }
bool CZofrinView::OnUpdateCrop() const { return m_listMain.SelectedCount() < m_listMain.Count(); }
bool CZofrinView::OnUpdateSelectAll() const { return OnUpdateCrop(); }
bool CZofrinView::OnUpdateUnselectAll() const { return OnUpdateDelete(); }
bool CZofrinView::OnUpdateInvertSelection() const { return !m_listMain.Empty(); }
bool CZofrinView::OnUpdateModify() const { return !m_listMain.Empty(); }
bool CZofrinView::OnUpdateFind() const { return !m_listMain.Empty(); }
bool CZofrinView::OnUpdateCopySelected() const { return m_listMain.SelectedCount() > 0; }
bool CZofrinView::OnUpdateCopyGroup() const { return !m_listMain.Empty(); }
bool CZofrinView::OnUpdateExtractFromClipboard() const { return ClipboardHasText(); }

void CZofrinView::ChangeList(const ListChange& change) {
  bool modified = false;
  try {
    modified = change(m_listMain, m_document->m_setAddresses);
  } catch (...) {
    ShowList();
    throw;
  }
  if (modified) m_document->SetModifiedFlag();
  ShowList();
}

bool CZofrinView::AcceptTyped(const std::string& text) {
  if (text.empty()) return false;
  // An address the rule rejects is taken only when the user insists.
  return IsValidAddress(text) ||
         MessageBoxes::Confirmation(this, FromProgramText(texts::kInvalidAddressConfirm)) ==
             QMessageBox::Yes;
}

void CZofrinView::OnAdd() {
  CAddAddressDlg dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string text = dialog.m_strAddress;
  if (!AcceptTyped(text)) return;
  // Every accepted address marks the list modified, also one it held.
  const std::string_view address = text;
  ChangeList([&](SortedAddressList& list, AddressSet& set) {
    MergeAddresses(list, set, {&address, 1});
    return true;
  });
}

void CZofrinView::OnModify() {
  if (m_listMain.SelectedCount() != 1) {
    MessageBoxes::Information(this, FromProgramText(texts::kSelectOneAddress));
    return;
  }
  const std::size_t index = m_listMain.CurrentItem();
  const std::string old(m_listMain.Text(index));
  CModifyAddressDlg dialog(window());
  dialog.m_strAddress = old;
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string text = dialog.m_strAddress;
  if (!AcceptTyped(text)) return;
  // The list has changed once the old text is gone, even if the merge
  // below fails; an item that already holds the new text is taken out and
  // inserted again.
  ChangeList([&](SortedAddressList& list, AddressSet& set) {
    list.Delete(index);
    set.Remove(old);
    return true;
  });
  const std::string_view address = text;
  ChangeList([&](SortedAddressList& list, AddressSet& set) {
    MergeAddresses(list, set, {&address, 1});
    return true;
  });
}

void CZofrinView::OnFind() {
  CFindAddressDlg dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string text = dialog.m_strAddress;
  if (text.empty()) return;
  if (!IsValidAddress(text)) {
    MessageBoxes::Confirmation(this, FromProgramText(texts::kInvalidAddressNotice),
                               QMessageBox::Ok);
    return;
  }
  const std::size_t index = FindAddress(text);
  if (index == SortedAddressList::npos) return;
  m_listMain.ScrollTo(index);
  m_listMain.SetSel(true, index);
  // The keyboard goes on from the address found, and a screen reader
  // speaks it.
  m_pane->MoveCaret(index);
  m_pane->Refresh();
  emit stateChanged();
}

void CZofrinView::OnCopySelected() { CopySelected(false); }
void CZofrinView::OnCopySelectedCommas() { CopySelected(true); }
void CZofrinView::OnCopyGroup() { CopyGroup(false); }
void CZofrinView::OnCopyGroupCommas() { CopyGroup(true); }

void CZofrinView::CopySelected(bool commas) {
  if (m_listMain.SelectedCount() == 0) return;
  PutClipboardText(SelectedText(m_listMain, commas));
}

void CZofrinView::OnGroupSize() {
  CGroupSizeDlg dialog(window());
  dialog.m_nGroupSize = m_nGroupSize;
  if (dialog.exec() == QDialog::Accepted) m_nGroupSize = dialog.m_nGroupSize;
}

void CZofrinView::CopyGroup(bool commas) {
  Group group;
  if (!NextGroup(m_listMain, static_cast<std::size_t>(m_nGroupSize), group)) {
    MessageBoxes::Information(this, FromProgramText(texts::kGroupStart));
    return;
  }
  PutClipboardText(RangeText(m_listMain, group.first, group.last, commas));
  // The selection marks where the next group starts.
  m_listMain.SetSelRange(false, 0, m_listMain.Count() - 1);
  const bool exhausted = group.IsLast(m_listMain);
  if (!exhausted) {
    m_listMain.ScrollTo(group.last + 1);
    m_listMain.SetSel(true, group.last + 1);
  } else {
    m_listMain.ScrollTo(m_listMain.Count() - 1);
  }
  m_pane->Refresh();
  emit stateChanged();
  if (exhausted) MessageBoxes::Information(this, FromProgramText(texts::kGroupExhausted));
}

void CZofrinView::TransferIn(std::span<const std::string_view> addresses) {
  BusyCursor busy(this);
  // A transfer marks the list modified even when nothing came.
  ChangeList([&](SortedAddressList& list, AddressSet& set) {
    if (!addresses.empty()) MergeAddresses(list, set, addresses);
    return true;
  });
}

void CZofrinView::OnExtractFromFiles() {
  CExtractDlg dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  TransferIn(dialog.m_arrTransfer.Views());
}

void CZofrinView::OnListsOperations() {
  CListsDlg dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  TransferIn(dialog.m_arrTransfer.Views());
}

void CZofrinView::OnExtractFromClipboard() {
  const std::optional<std::string> text = GetClipboardText();
  if (!text) return;
  std::vector<std::string_view> found;
  ForEachAddress(*text, [&](std::string_view address) { found.push_back(address); });
  if (found.empty()) return;
  ChangeList([&](SortedAddressList& list, AddressSet& set) {
    MergeAddresses(list, set, found);
    return true;
  });
}

void CZofrinView::OnSelectAll() {
  if (m_listMain.Empty()) return;
  m_listMain.SetSelRange(true, 0, m_listMain.Count() - 1);
  m_pane->Refresh();
  emit stateChanged();
}

void CZofrinView::OnUnselectAll() {
  if (m_listMain.Empty()) return;
  m_listMain.SetSelRange(false, 0, m_listMain.Count() - 1);
  m_pane->Refresh();
  emit stateChanged();
}

void CZofrinView::OnInvertSelection() {
  m_listMain.InvertSelection();
  m_pane->Refresh();
  emit stateChanged();
}

void CZofrinView::OnDelete() {
  ChangeList(
      [](SortedAddressList& list, AddressSet& set) { return DeleteSelected(list, set) > 0; });
}

void CZofrinView::OnCrop() {
  ChangeList([](SortedAddressList& list, AddressSet& set) { return CropSelected(list, set) > 0; });
}

bool CZofrinView::IsEnabled(commands::Id id) const {
  const CommandRow* row = FindCommandRow(id);
  return row && (!row->enabled || row->enabled(*this));
}

QPoint CZofrinView::KeyboardMenuPoint() const { return mapToGlobal(QPoint(5, 5)); }

bool CZofrinView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pane) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier)) {
        emit contextMenuRequested(KeyboardMenuPoint());
        return true;
      }
    } else if (event->type() == QEvent::ContextMenu) {
      contextMenuEvent(static_cast<QContextMenuEvent*>(event));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CZofrinView::contextMenuEvent(QContextMenuEvent* event) {
  emit contextMenuRequested(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                        : KeyboardMenuPoint());
  event->accept();
}

}  // namespace zofrin
