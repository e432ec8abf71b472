/*
 * Builds the fixed-size form, with the list pane and the count line laid out in dialog units, and
 * carries out the list commands. A single typed address is edited in place through Model().Edit.
 * Bulk changes run as a job on a copy, through ChangeAside or RemoveAside, and the copy replaces
 * the model's data only when the job completes. The model's changed signal drives ShowList, which
 * refreshes the count and the pane and emits stateChanged. The enabling rules listen to
 * stateChanged; the commands set the document's modified flag after they change the model.
 */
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
#include "framework/address_list_model.h"
#include "framework/clipboard.h"
#include "framework/count_label.h"
#include "framework/dialog_units.h"
#include "framework/job_runner.h"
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
  // Dialog units are converted through the widget's font, so the form and its parts grow with the
  // font.
  const DialogUnits units(font());
  m_pane = new CListPane(document->Addresses().ListForPane(), this);
  m_pane->setObjectName(QStringLiteral("mainList"));
  m_pane->setAccessibleName(FromProgramText(texts::kMainListName));
  m_pane->setWhatsThis(FromProgramText(texts::kMainListHelp));
  m_pane->setGeometry(units.Rect(0, 0, 305, 136));
  // The filter lets Shift+F10 and context-menu events on the pane reach this view's eventFilter.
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
  // Every model change redraws through ShowList, so the commands below never call ShowList
  // themselves.
  connect(&document->Addresses(), &AddressListModel::changed, this, &CZofrinView::ShowList);
}

AddressListModel& CZofrinView::Model() const { return m_document->Addresses(); }
const SortedAddressList& CZofrinView::List() const { return Model().List(); }

QSize CZofrinView::FormSize() const { return DialogUnits(font()).Size(kFormWidth, kFormHeight); }

void CZofrinView::OnInitialUpdate() {
  // The document's model holds the list read with the set, in display
  // order; it starts from the top, nothing selected.
  m_nGroupSize = 50;
  // Clears the selection over the whole list; the guard is needed because an empty list has no
  // last index to give as Count() - 1.
  if (!List().Empty()) Model().SetSelRange(false, 0, List().Count() - 1);
  Model().ScrollTo(0);
}

void CZofrinView::RefreshCount() {
  // For example, 1234 items give the prefix followed by "1234".
  m_strCount = FromProgramText(texts::kAddressCountPrefix) + QString::number(List().Count());
  m_count->SetText(m_strCount);
}

void CZofrinView::ShowList() {
  RefreshCount();
  m_pane->Refresh();
  emit stateChanged();
}

std::size_t CZofrinView::FindAddress(std::string_view address) {
  // The set is asked first; an address the set holds but the byte-exact search misses still
  // answers npos.
  if (!Model().Set().Contains(address)) return SortedAddressList::npos;
  const std::size_t index = List().FindByteExact(address);
  if (index != SortedAddressList::npos) Model().ScrollTo(index);
  return index;
}

bool CZofrinView::OnUpdateDelete() const { return List().SelectedCount() > 0; }
// Crop needs at least one unselected item: with 3 items all selected it is off, and on an empty
// list 0 < 0 keeps it off too.
bool CZofrinView::OnUpdateCrop() const { return List().SelectedCount() < List().Count(); }
// Select All is enabled in the same cases as Crop, and Unselect All in the same cases as Delete.
bool CZofrinView::OnUpdateSelectAll() const { return OnUpdateCrop(); }
bool CZofrinView::OnUpdateUnselectAll() const { return OnUpdateDelete(); }
bool CZofrinView::OnUpdateInvertSelection() const { return !List().Empty(); }
bool CZofrinView::OnUpdateModify() const { return !List().Empty(); }
bool CZofrinView::OnUpdateFind() const { return !List().Empty(); }
bool CZofrinView::OnUpdateCopySelected() const { return List().SelectedCount() > 0; }
bool CZofrinView::OnUpdateCopyGroup() const { return !List().Empty(); }
bool CZofrinView::OnUpdateExtractFromClipboard() const { return ClipboardHasText(); }

template <class Change>
bool CZofrinView::ChangeAside(const char* step, Change&& change) {
  // The copy is made inside the job, counted as step 1 of 2, and the change is step 2; CheckCancel
  // after each step lets Cancel stop the job between them.
  AddressListModel& model = Model();
  zofrin::ListPane copy;
  bool changed = false;
  const JobRunner::Outcome outcome =
      JobRunner::Run(window(), FromProgramText(texts::kAppName), step, [&](JobProgress& progress) {
        progress.SetTotal(2);
        copy = model.Data();
        progress.SetDone(1);
        progress.CheckCancel();
        changed = change(copy, progress);
        progress.SetDone(2);
        progress.CheckCancel();
      });
  // Cancel, a failure, or a change that answers false hands the copy to DropAside; for example,
  // clipboard text without an address leaves both the list and the flag untouched.
  if (outcome != JobRunner::Outcome::kDone || !changed) {
    JobRunner::DropAside(std::move(copy));
    return false;
  }
  // Only a completed job whose change answered true swaps the copy in, which fires the model's
  // changed signal.
  model.Replace(std::move(copy));
  return true;
}

bool CZofrinView::AcceptTyped(const std::string& text) {
  // An empty text is rejected without asking the user anything.
  if (text.empty()) return false;
  // An address the rule rejects is taken only when the user insists.
  return IsValidAddress(text, m_addressRule) ||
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
  // The address is merged in place as a one-element span, without a job; MergeAddresses updates
  // the list and the set together.
  Model().Edit([&](zofrin::ListPane& data) { MergeAddresses(data.list, data.set, {&address, 1}); });
  m_document->SetModifiedFlag();
}

void CZofrinView::OnModify() {
  if (List().SelectedCount() != 1) {
    MessageBoxes::Information(this, FromProgramText(texts::kSelectOneAddress));
    return;
  }
  const std::size_t index = List().CurrentItem();
  const std::string old(List().Text(index));
  CModifyAddressDlg dialog(window());
  dialog.m_strAddress = old;
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string text = dialog.m_strAddress;
  if (!AcceptTyped(text)) return;
  // One change: the new address replaces the old, or the list stays as it
  // was.
  Model().Edit([&](zofrin::ListPane& data) { ModifyAddress(data, index, text); });
  m_document->SetModifiedFlag();
}

void CZofrinView::OnFind() {
  CFindAddressDlg dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string text = dialog.m_strAddress;
  if (text.empty()) return;
  // Unlike Add and Modify, Find never searches for an invalid address: it shows a notice with OK
  // only and stops.
  if (!IsValidAddress(text, m_addressRule)) {
    MessageBoxes::Confirmation(this, FromProgramText(texts::kInvalidAddressNotice),
                               QMessageBox::Ok);
    return;
  }
  const std::size_t index = FindAddress(text);
  // An address that is not found changes nothing and shows no message.
  if (index == SortedAddressList::npos) return;
  // The model tells the pane and the commands' states.
  Model().ScrollTo(index);
  Model().SetSel(true, index);
  // The keyboard goes on from the address found, and a screen reader
  // speaks it.
  m_pane->MoveCaret(index);
}

void CZofrinView::OnCopySelected() { CopySelected(false); }
void CZofrinView::OnCopySelectedCommas() { CopySelected(true); }
void CZofrinView::OnCopyGroup() { CopyGroup(false); }
void CZofrinView::OnCopyGroupCommas() { CopyGroup(true); }

void CZofrinView::CopySelected(bool commas) {
  // An empty selection returns before any job starts.
  if (List().SelectedCount() == 0) return;
  // The text is made away from the interface thread; only handing it to
  // the Clipboard, which keeps it as it is, happens here.
  std::string text;
  const SortedAddressList& list = List();
  const JobRunner::Outcome outcome = JobRunner::Run(window(), FromProgramText(texts::kAppName),
                                                    texts::kCopyStep, [&](JobProgress& progress) {
                                                      progress.SetTotal(1);
                                                      text = SelectedText(list, commas);
                                                      progress.SetDone(1);
                                                      progress.CheckCancel();
                                                    });
  // Only a completed job changes the clipboard; Cancel leaves the clipboard as it was.
  if (outcome != JobRunner::Outcome::kDone) return;
  PutClipboardText(std::move(text));
}

void CZofrinView::OnGroupSize() {
  CGroupSizeDlg dialog(window());
  dialog.m_nGroupSize = m_nGroupSize;
  // Only OK stores the new size; OnInitialUpdate sets it back to 50 after every New and Open.
  if (dialog.exec() == QDialog::Accepted) m_nGroupSize = dialog.m_nGroupSize;
}

void CZofrinView::CopyGroup(bool commas) {
  Group group;
  // When NextGroup finds no group, nothing is copied and only the message shows.
  if (!NextGroup(List(), static_cast<std::size_t>(m_nGroupSize), group)) {
    MessageBoxes::Information(this, FromProgramText(texts::kGroupStart));
    return;
  }
  PutClipboardText(RangeText(List(), group.first, group.last, commas));
  // The selection marks where the next group starts.
  Model().SetSelRange(false, 0, List().Count() - 1);
  // For the last group, its text is already on the clipboard before the view scrolls to the end
  // and reports that the list is exhausted.
  const bool exhausted = group.IsLast(List());
  if (!exhausted) {
    Model().ScrollTo(group.last + 1);
    Model().SetSel(true, group.last + 1);
  } else {
    Model().ScrollTo(List().Count() - 1);
  }
  if (exhausted) MessageBoxes::Information(this, FromProgramText(texts::kGroupExhausted));
}

void CZofrinView::TransferIn(StringArray addresses) {
  // A transfer marks the list modified even when nothing came; a Cancel
  // leaves the list and the flag as they were.
  const bool merged =
      addresses.Empty() ||
      ChangeAside(texts::kTransferStep, [&](zofrin::ListPane& data, JobProgress& progress) {
        // These views point into `addresses`, which stays alive until DropAside below, after the
        // job has ended.
        const std::vector<std::string_view> views = addresses.Views();
        progress.CheckCancel();
        MergeAddresses(data.list, data.set, views, &progress);
        return true;
      });
  // The array is handed over whatever the outcome, and only after the job has finished, so the
  // views never outlive their bytes.
  JobRunner::DropAside(std::move(addresses));
  if (merged) m_document->SetModifiedFlag();
}

void CZofrinView::OnExtractFromFiles() {
  CExtractDlg dialog(window());
  // The dialog extracts with the same rule that the view applies to typed addresses.
  dialog.SetAddressRule(m_addressRule);
  if (dialog.exec() != QDialog::Accepted) return;
  TransferIn(std::move(dialog.m_arrTransfer));
}

void CZofrinView::OnListsOperations() {
  CListsDlg dialog(window());
  if (dialog.exec() != QDialog::Accepted) return;
  TransferIn(std::move(dialog.m_arrTransfer));
}

void CZofrinView::OnExtractFromClipboard() {
  const std::optional<ClipboardText> clipboard = ClipboardText::Take();
  if (!clipboard) return;
  const AddressRule rule = m_addressRule;
  // Handing the text over, converting, scanning and merging go on away from
  // the interface thread; text without an address changes nothing.
  if (!ChangeAside(
          texts::kExtractClipboardStep, [&](zofrin::ListPane& data, JobProgress& progress) {
            // The callback lets Cancel be checked while the clipboard text is read.
            const std::string text = clipboard->Read([&] { progress.CheckCancel(); });
            progress.CheckCancel();
            std::vector<std::string_view> found;
            // `found` holds views into `text`, which lives until the end of the job's lambda,
            // after the merge.
            ForEachAddress(text, rule, [&](std::string_view address) { found.push_back(address); });
            // Answering false makes ChangeAside drop the copy, so the modified flag is not set.
            if (found.empty()) return false;
            progress.CheckCancel();
            MergeAddresses(data.list, data.set, found, &progress);
            return true;
          })) {
    return;
  }
  m_document->SetModifiedFlag();
}

void CZofrinView::OnSelectAll() {
  // The guard keeps Count() - 1 from being asked of an empty list.
  if (List().Empty()) return;
  Model().SetSelRange(true, 0, List().Count() - 1);
}

void CZofrinView::OnUnselectAll() {
  if (List().Empty()) return;
  Model().SetSelRange(false, 0, List().Count() - 1);
}

void CZofrinView::OnInvertSelection() { Model().InvertSelection(); }

bool CZofrinView::RemoveAside(const char* step, bool selected) {
  AddressListModel& model = Model();
  const zofrin::SortedAddressList& list = model.List();
  // With nothing to remove, no job runs and false comes back; for example, Crop on 10 items with
  // all 10 selected has 0 items to remove.
  if ((selected ? list.SelectedCount() : list.Count() - list.SelectedCount()) == 0) return false;
  zofrin::ListPane left;
  if (JobRunner::Run(window(), FromProgramText(texts::kAppName), step, [&](JobProgress& progress) {
        // WithoutItems builds only the items that stay, from the model's data: Delete drops the
        // selected items and Crop drops the unselected ones.
        left = WithoutItems(model.Data(), selected, &progress);
      }) != JobRunner::Outcome::kDone) {
    return false;
  }
  // A cancelled or failed job leaves the list and the flag unchanged.
  model.Replace(std::move(left));
  return true;
}

void CZofrinView::OnDelete() {
  if (RemoveAside(texts::kDeleteStep, true)) m_document->SetModifiedFlag();
}

void CZofrinView::OnCrop() {
  if (RemoveAside(texts::kCropStep, false)) m_document->SetModifiedFlag();
}

bool CZofrinView::IsEnabled(commands::Id id) const {
  const CommandRow* row = FindCommandRow(id);
  // An id without a row is disabled; a row without a rule is always enabled.
  return row && (!row->enabled || row->enabled(*this));
}

// Menus opened from the keyboard appear 5 pixels in from the view's top-left corner, mapped to the
// screen.
QPoint CZofrinView::KeyboardMenuPoint() const { return mapToGlobal(QPoint(5, 5)); }

bool CZofrinView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pane) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Shift+F10 on the pane is consumed here and opens the menu at the keyboard point, so it
      // never reaches the pane.
      if (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier)) {
        emit contextMenuRequested(KeyboardMenuPoint());
        return true;
      }
    } else if (event->type() == QEvent::ContextMenu) {
      // The pane's context-menu events go to this view's handler and are consumed, so the pane
      // does not handle them itself.
      contextMenuEvent(static_cast<QContextMenuEvent*>(event));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CZofrinView::contextMenuEvent(QContextMenuEvent* event) {
  // A mouse request opens the menu at the pointer; a request for any other reason opens it at the
  // keyboard point.
  emit contextMenuRequested(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                        : KeyboardMenuPoint());
  event->accept();
}

}  // namespace zofrin
