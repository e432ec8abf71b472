#include "dialogs/lists_dlg.h"

#include <QGroupBox>
#include <QPushButton>
#include <new>

#include "framework/command_guard.h"
#include "framework/count_label.h"
#include "framework/dialog_units.h"
#include "framework/file_dialogs.h"
#include "framework/job_runner.h"
#include "framework/list_pane.h"
#include "framework/message_box.h"
#include "framework/rule_label.h"
#include "framework/text_codec.h"
#include "resources/accessible_texts.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

// What a button does in the dialog.
enum class ButtonRole {
  kTransfer,  // the dialog's OK and default button
  kCancel,    // the dialog's Cancel
  kCommand,   // runs its handler; the dialog stays open
};

struct ButtonPlace {
  ButtonRole role;
  const char* text;
  int x, y, width;
  const char* name;
  void (CListsDlg::*handler)();
  // What a screen reader says: the visible text alone cannot tell the
  // buttons apart, or is a sign.
  const char* accessibleName = nullptr;
  const char* tooltip = nullptr;
};

// In tab order.
const ButtonPlace kButtons[] = {
    {ButtonRole::kTransfer, texts::kTransfer, 325, 190, 33, "transfer", nullptr},
    {ButtonRole::kCancel, texts::kCancel, 110, 125, 27, "cancel", nullptr},
    {ButtonRole::kCommand, texts::kLoad, 5, 190, 29, "load1", &CListsDlg::OnLoadList1,
     texts::kLoadInto1},
    {ButtonRole::kCommand, texts::kRemove, 34, 190, 33, "remove1", &CListsDlg::OnRemoveList1,
     texts::kRemoveFrom1},
    {ButtonRole::kCommand, texts::kRemoveAll, 67, 190, 39, "removeAll1",
     &CListsDlg::OnRemoveAllList1, texts::kRemoveAllFrom1},
    {ButtonRole::kCommand, texts::kLoad, 141, 190, 31, "load2", &CListsDlg::OnLoadList2,
     texts::kLoadInto2},
    {ButtonRole::kCommand, texts::kRemove, 172, 190, 34, "remove2", &CListsDlg::OnRemoveList2,
     texts::kRemoveFrom2},
    {ButtonRole::kCommand, texts::kRemoveAll, 206, 190, 39, "removeAll2",
     &CListsDlg::OnRemoveAllList2, texts::kRemoveAllFrom2},
    {ButtonRole::kCommand, texts::kRemove, 255, 190, 32, "remove3", &CListsDlg::OnRemoveList3,
     texts::kRemoveFrom3},
    {ButtonRole::kCommand, texts::kRemoveAll, 287, 190, 38, "removeAll3",
     &CListsDlg::OnRemoveAllList3, texts::kRemoveAllFrom3},
    {ButtonRole::kCommand, "List1>>List2", 9, 12, 48, "shift1To2", &CListsDlg::OnShift1To2,
     texts::kMove1To2},
    {ButtonRole::kCommand, "List1>>List3", 61, 12, 47, "shift1To3", &CListsDlg::OnShift1To3,
     texts::kMove1To3},
    {ButtonRole::kCommand, "List1<<List2", 141, 12, 52, "shift2To1", &CListsDlg::OnShift2To1,
     texts::kMove2To1},
    {ButtonRole::kCommand, "List2>>List3", 193, 12, 50, "shift2To3", &CListsDlg::OnShift2To3,
     texts::kMove2To3},
    {ButtonRole::kCommand, "List1<<List3", 254, 12, 49, "shift3To1", &CListsDlg::OnShift3To1,
     texts::kMove3To1},
    {ButtonRole::kCommand, "List2<<List3", 306, 12, 49, "shift3To2", &CListsDlg::OnShift3To2,
     texts::kMove3To2},
    {ButtonRole::kCommand, "+", 110, 57, 27, "union", &CListsDlg::OnUnion, texts::kUnionName,
     texts::kUnionTip},
    {ButtonRole::kCommand, "-", 110, 74, 27, "difference", &CListsDlg::OnDifference,
     texts::kDifferenceName, texts::kDifferenceTip},
    {ButtonRole::kCommand, "*", 110, 91, 27, "intersection", &CListsDlg::OnIntersection,
     texts::kIntersectionName, texts::kIntersectionTip},
    {ButtonRole::kCommand, "/", 110, 108, 27, "split", &CListsDlg::OnSplit, texts::kSplitName,
     texts::kSplitTip},
};

}  // namespace

CListsDlg::CListsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("listsDialog"));
  setWindowTitle(FromProgramText(texts::kListsCaption));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  const DialogUnits units(font());
  setFixedSize(units.Size(364, 210));

  // Group boxes first, so that they lie under the controls they frame.
  (new QGroupBox(FromProgramText(texts::kShiftGroup), this))
      ->setGeometry(units.Rect(3, 2, 357, 29));
  (new QGroupBox(FromProgramText(texts::kList1), this))->setGeometry(units.Rect(3, 31, 105, 176));
  (new QGroupBox(FromProgramText(texts::kList2), this))->setGeometry(units.Rect(139, 31, 108, 176));
  (new QGroupBox(FromProgramText(texts::kList3), this))->setGeometry(units.Rect(253, 31, 107, 176));

  QWidget* previous = nullptr;
  for (const ButtonPlace& rule : kButtons) {
    auto* button = new QPushButton(FromProgramText(rule.text), this);
    button->setObjectName(QLatin1String(rule.name));
    button->setGeometry(units.Rect(rule.x, rule.y, rule.width, 14));
    // The operation buttons are one sign each: the tooltip says what it does,
    // and is what a screen reader gives as the button's description.
    if (rule.tooltip) button->setToolTip(FromProgramText(rule.tooltip));
    if (rule.accessibleName) button->setAccessibleName(FromProgramText(rule.accessibleName));
    // Enter presses the button that has the focus; elsewhere (in a pane)
    // it presses Transfer, the default.
    button->setAutoDefault(true);
    void (CListsDlg::*handler)() = rule.handler;
    switch (rule.role) {
      case ButtonRole::kTransfer:
        button->setDefault(true);
        button->setAccessibleDescription(FromProgramText(texts::kTransferList3Description));
        handler = &CListsDlg::accept;
        break;
      case ButtonRole::kCancel: handler = &CListsDlg::reject; break;
      case ButtonRole::kCommand: break;
    }
    // Every button runs through the dispatch point that reports a failure;
    // after one, the panes and counts show what the failure left.
    ConnectButton(button, this, handler, &CListsDlg::RefreshAll);
    if (previous) setTabOrder(previous, button);
    previous = button;
  }

  const char* underscores[] = {"______________________________", "_______________________________",
                               "______________________________"};
  const QRect rules[] = {units.Rect(4, 179, 103, 8), units.Rect(140, 179, 106, 8),
                         units.Rect(254, 179, 105, 8)};
  // The count lines reach to the right edge of their group, as the rules
  // under them do; a count too long even for that is drawn smaller.
  const QRect counts[] = {units.Rect(6, 172, 101, 8), units.Rect(142, 172, 104, 8),
                          units.Rect(257, 172, 102, 8)};
  const QRect lists[] = {units.Rect(6, 41, 98, 128), units.Rect(143, 41, 100, 128),
                         units.Rect(257, 41, 99, 128)};
  const char* names[] = {texts::kList1, texts::kList2, texts::kList3};
  for (int i = 0; i < 3; ++i) {
    (new RuleLabel(QLatin1String(underscores[i]), this))->setGeometry(rules[i]);
    m_counts[i] = new CountLabel(this);
    m_counts[i]->setObjectName(QStringLiteral("count%1").arg(i + 1));
    m_counts[i]->setGeometry(counts[i]);
    m_panes[i] = new CListPane(m_models[i].ListForPane(), this);
    m_panes[i]->setObjectName(QStringLiteral("list%1").arg(i + 1));
    m_panes[i]->setAccessibleName(FromProgramText(names[i]));
    m_panes[i]->setGeometry(lists[i]);
    m_panes[i]->SetCountLine(m_counts[i]);
    m_panes[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The lists come after every button in the tab order.
    setTabOrder(previous, m_panes[i]);
    previous = m_panes[i];
    // A pane and its count line show every change of its list.
    connect(&m_models[i], &AddressListModel::changed, this, [this, i] {
      Refresh(i + 1);
      UpdateData();
    });
  }
  OnInitDialog();
  findChild<QPushButton*>(QStringLiteral("transfer"))->setFocus();
}

CListsDlg::~CListsDlg() {
  // Three long lists take a while to give back: that is done aside.
  for (int i = 1; i <= 3; ++i) Model(i).Clear();
  JobRunner::DropAside(std::move(m_arrTransfer));
}

CListPane* CListsDlg::Pane(int pane) const { return m_panes[pane - 1]; }

void CListsDlg::OnInitDialog() {
  for (int i = 1; i <= 3; ++i) {
    Model(i).Clear();
    Pane(i)->SetHorizontalExtent(1250);
  }
  m_arrTransfer.Clear();
  m_strCount1 = m_strCount2 = m_strCount3 =
      FromProgramText(texts::kAddressCountPrefix) + QLatin1Char('0');
  UpdateData();
}

void CListsDlg::Refresh(int pane) {
  QString& count = pane == 1 ? m_strCount1 : pane == 2 ? m_strCount2 : m_strCount3;
  count = FromProgramText(texts::kAddressCountPrefix) + QString::number(Model(pane).Count());
}

void CListsDlg::RefreshAll() {
  for (int pane = 1; pane <= 3; ++pane) Refresh(pane);
  UpdateData();
}

void CListsDlg::UpdateData() {
  m_counts[0]->SetText(m_strCount1);
  m_counts[1]->SetText(m_strCount2);
  m_counts[2]->SetText(m_strCount3);
  for (CListPane* pane : m_panes) pane->Refresh();
}

bool CListsDlg::RunJob(const char* step, const std::function<void(JobProgress&)>& work) {
  return JobRunner::Run(this, windowTitle(), step, [&](JobProgress& progress) {
           work(progress);
           progress.CheckCancel();
         }) == JobRunner::Outcome::kDone;
}

void CListsDlg::LoadInto(int pane, const QString& path) {
  ListFileError error;
  error.path = PathFromQString(path);
  ListPane loaded;
  bool done = false;
  try {
    done = RunJob(texts::kLoadStep, [&](JobProgress&) { error = LoadPane(loaded, error.path); });
  } catch (const std::bad_alloc&) {
    // The pane stays as it was; the failure is told as for the main list.
    error.kind = ListFileError::Kind::kOutOfMemory;
  }
  if (!done && error.Ok()) return;
  // A file that cannot be opened is passed over silently; a FIFO, a device
  // or a socket is named, since nothing else would tell why it was refused.
  if (error.kind == ListFileError::Kind::kOpen && error.cause != FileErrorCause::kInvalidFile) {
    return;
  }
  if (!error.Ok()) {
    // The pane stays as it was. A file that ends too early is named.
    QString message;
    if (error.kind == ListFileError::Kind::kEndOfData) {
      message = FormatText(FileErrorText(FileErrorCause::kEndOfFile, "%1").c_str(), path);
    } else {
      message = ListFileMessage(error, false);
    }
    MessageBoxes::Error(this, message);
    return;
  }
  Model(pane).Replace(std::move(loaded));
}

void CListsDlg::OnLoadList1() {
  const QString path = FileDialogs::OpenFile(
      this, FromProgramText(texts::kOpenTitle),
      QList<FileFilter>{{FromProgramText(texts::kListFilesType), QStringLiteral("*.lse")}});
  if (!path.isEmpty()) LoadInto(1, path);
}

void CListsDlg::OnLoadList2() {
  const QString path = FileDialogs::OpenFile(
      this, FromProgramText(texts::kOpenTitle),
      QList<FileFilter>{{FromProgramText(texts::kListFilesType), QStringLiteral("*.lse")}});
  if (!path.isEmpty()) LoadInto(2, path);
}

void CListsDlg::OnRemoveList1() { OnRemove(1); }
void CListsDlg::OnRemoveList2() { OnRemove(2); }
void CListsDlg::OnRemoveList3() { OnRemove(3); }
void CListsDlg::OnRemoveAllList1() { Model(1).Clear(); }
void CListsDlg::OnRemoveAllList2() { Model(2).Clear(); }
void CListsDlg::OnRemoveAllList3() { Model(3).Clear(); }

void CListsDlg::OnRemove(int pane) {
  AddressListModel& model = Model(pane);
  if (model.List().SelectedCount() == 0) return;
  ListPane left;
  if (!RunJob(texts::kRemoveStep,
              [&](JobProgress& progress) { left = WithoutItems(model.Data(), true, &progress); })) {
    return;
  }
  model.Replace(std::move(left));
}

void CListsDlg::Shift(int source, int target) {
  if (Model(source).Empty()) return;
  // Only the target's set is made aside; the source's list is then taken
  // over as it is, and both panes change in one step.
  AddressSet set;
  if (!RunJob(texts::kShiftStep,
              [&](JobProgress& progress) { set = ShiftedSet(Model(source).Set(), &progress); })) {
    return;
  }
  ListPane moved = Model(source).Take();
  moved.set = std::move(set);
  moved.list.SetSelRange(false, 0, moved.list.Count() - 1);
  Model(target).Replace(std::move(moved));
}

void CListsDlg::OnShift1To2() { Shift(1, 2); }
void CListsDlg::OnShift1To3() { Shift(1, 3); }
void CListsDlg::OnShift2To1() { Shift(2, 1); }
void CListsDlg::OnShift2To3() { Shift(2, 3); }
void CListsDlg::OnShift3To1() { Shift(3, 1); }
void CListsDlg::OnShift3To2() { Shift(3, 2); }

void CListsDlg::Combine(void (*operation)(const ListPane&, const ListPane&, ListPane&,
                                          const StopRequest*)) {
  ListPane result;
  if (!RunJob(texts::kCombineStep, [&](JobProgress& progress) {
        operation(Model(1).Data(), Model(2).Data(), result, &progress);
      })) {
    return;
  }
  Model(3).Replace(std::move(result));
}

void CListsDlg::OnUnion() {
  // With both operands empty, List 3 keeps what it holds.
  if (Model(1).Empty() && Model(2).Empty()) return;
  Combine(&Union);
}

void CListsDlg::OnDifference() { Combine(&Difference); }
void CListsDlg::OnIntersection() { Combine(&Intersection); }

void CListsDlg::OnSplit() {
  const SortedAddressList& source = Model(1).List();
  if (source.Empty()) return;
  if (source.SelectedCount() != 1) {
    MessageBoxes::Information(this, FromProgramText(texts::kSplitNeedsOneItem));
    return;
  }
  ListPane above, below;
  if (!RunJob(texts::kSplitStep,
              [&](JobProgress& progress) { Split(Model(1).Data(), above, below, &progress); })) {
    return;
  }
  Model(2).Replace(std::move(above));
  Model(3).Replace(std::move(below));
}

void CListsDlg::accept() {
  StringArray transfer;
  if (!RunJob(texts::kTransferStep, [&](JobProgress&) {
        Model(3).List().ForEachText([&](std::string_view text) { transfer.Add(text); });
      })) {
    return;
  }
  m_arrTransfer = std::move(transfer);
  QDialog::accept();
}

}  // namespace zofrin
