// The view: the main list of the document's addresses with its count line,
// and every command that edits the list. The document's list model holds
// the address set and the list that shows its keys; every command changes
// them through it, and the view shows the list whenever it changes.
#pragma once

#include <QString>
#include <QWidget>
#include <span>
#include <string>
#include <string_view>

#include "address/list_ops.h"
#include "address/string_array.h"
#include "address/validity.h"
#include "framework/list_pane.h"
#include "resources/commands.h"

namespace zofrin {

class AddressListModel;
class CZofrinDoc;
class CountLabel;

class CZofrinView : public QWidget {
  Q_OBJECT

 public:
  CZofrinView(CZofrinDoc* document, QWidget* parent = nullptr);

  CZofrinDoc* GetDocument() const { return m_document; }
  // The main list and the document's set.
  AddressListModel& Model() const;
  const SortedAddressList& List() const;

  // Rebuilds the main list from the document; run after every New and Open.
  void OnInitialUpdate();
  // The index of the item equal to `address` byte for byte, scrolled to the
  // top; npos when the document's set does not hold it.
  std::size_t FindAddress(std::string_view address);
  // "Number of addresses: N" from the main list's count.
  void RefreshCount();
  // Shows the main list and its count line as they are now.
  void ShowList();

  // Whether `id` can run now: its rule, or true without one.
  bool IsEnabled(commands::Id id) const;

  void OnAdd();
  void OnModify();
  void OnFind();
  void OnCopySelected();
  void OnCopySelectedCommas();
  void OnGroupSize();
  void OnCopyGroup();
  void OnCopyGroupCommas();
  void OnExtractFromClipboard();
  void OnExtractFromFiles();
  void OnListsOperations();
  // The merge after a dialog's Transfer: marks the document modified even
  // when nothing came. The addresses go afterwards, away from the
  // interface thread.
  void TransferIn(StringArray addresses);
  void OnSelectAll();
  void OnUnselectAll();
  void OnInvertSelection();
  void OnDelete();
  void OnCrop();

  bool OnUpdateDelete() const;
  bool OnUpdateCrop() const;
  bool OnUpdateSelectAll() const;
  bool OnUpdateUnselectAll() const;
  bool OnUpdateInvertSelection() const;
  bool OnUpdateModify() const;
  bool OnUpdateFind() const;
  bool OnUpdateCopySelected() const;
  bool OnUpdateCopyGroup() const;
  bool OnUpdateExtractFromClipboard() const;
  // Whether the modern address rule is chosen: the check mark of its item.
  bool IsModernRule() const { return m_addressRule == AddressRule::kModern; }

  // The size of the form in pixels: the view is exactly this large.
  QSize FormSize() const;
  CListPane* ListPane() const { return m_pane; }
  const QString& CountText() const { return m_strCount; }

  int m_nGroupSize = 50;
  // The rule by which Add, Modify and Find judge what was typed and both
  // extractions find addresses. The frame sets it from the settings.
  AddressRule m_addressRule = AddressRule::kClassic;

 signals:
  // The list or its selection changed: enabling rules need evaluating.
  void stateChanged();
  // The context menu is asked for at a point on the screen.
  void contextMenuRequested(const QPoint& globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // An empty text is dropped; an invalid one needs the user's confirmation.
  bool AcceptTyped(const std::string& text);
  void CopySelected(bool commas);
  // Runs `change` as a job on a copy of the main list and its set and puts
  // the copy in place once it answers true; `step` says what is done.
  // Cancel, or a failure, leaves the list as it was.
  template <class Change>
  bool ChangeAside(const char* step, Change&& change);
  // Delete (`selected`) or Crop as a job that builds only what stays, put
  // in place once made; answers whether anything went.
  bool RemoveAside(const char* step, bool selected);
  void CopyGroup(bool commas);
  QPoint KeyboardMenuPoint() const;

  CZofrinDoc* m_document;
  CListPane* m_pane;
  CountLabel* m_count;
  QString m_strCount;
};

}  // namespace zofrin
