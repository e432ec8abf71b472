#include "dialogs/extract_dlg.h"

#include <QGroupBox>
#include <QPushButton>
#include <algorithm>
#include <thread>

#include "address/file_extract.h"
#include "address/file_io.h"
#include "framework/command_guard.h"
#include "framework/count_label.h"
#include "framework/dialog_units.h"
#include "framework/file_dialogs.h"
#include "framework/job_runner.h"
#include "framework/list_pane.h"
#include "framework/message_box.h"
#include "framework/rule_label.h"
#include "framework/text_codec.h"
#include "readers/document_reader.h"
#include "resources/accessible_texts.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

// A line of underscores under a count line, which only rules it off.
void AddRule(QWidget* parent, QRect rect) {
  auto* rule = new RuleLabel(QString(39, QLatin1Char('_')), parent);
  rule->setGeometry(rect);
}

// `accessibleName`, when given, tells a screen reader which list the button
// works on, where the visible text is shared by two buttons.
QPushButton* AddButton(QWidget* parent, const DialogUnits& units, const char* text, int x, int y,
                       int width, const char* name, const char* accessibleName = nullptr) {
  auto* button = new QPushButton(FromProgramText(text), parent);
  button->setObjectName(QLatin1String(name));
  if (accessibleName) button->setAccessibleName(FromProgramText(accessibleName));
  button->setGeometry(units.Rect(x, y, width, 14));
  // Enter presses the button that has the focus; elsewhere (in a list) it
  // presses Transfer, the default.
  button->setAutoDefault(true);
  return button;
}

}  // namespace

CExtractDlg::CExtractDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("extractDialog"));
  setWindowTitle(FromProgramText(texts::kExtractCaption));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  const DialogUnits units(font());
  setFixedSize(units.Size(351, 212));

  // Group boxes first, so that they lie under the controls they frame.
  (new QGroupBox(FromProgramText(texts::kFilesToProcess), this))
      ->setGeometry(units.Rect(6, 3, 139, 202));
  (new QGroupBox(FromProgramText(texts::kExtractedAddresses), this))
      ->setGeometry(units.Rect(204, 3, 140, 202));

  // The controls in tab order.
  QPushButton* transfer = AddButton(this, units, texts::kTransfer, 298, 188, 44, "transfer");
  transfer->setDefault(true);
  transfer->setAccessibleDescription(FromProgramText(texts::kTransferExtractedDescription));
  QPushButton* cancel = AddButton(this, units, texts::kCancel, 153, 86, 44, "cancel");
  QPushButton* select =
      AddButton(this, units, texts::kSelect, 9, 188, 44, "selectFiles", texts::kSelectFilesName);
  QPushButton* removeFiles =
      AddButton(this, units, texts::kRemove, 54, 188, 43, "removeFiles", texts::kRemoveFilesName);
  QPushButton* removeAllFiles = AddButton(this, units, texts::kRemoveAll, 98, 188, 45,
                                          "removeAllFiles", texts::kRemoveAllFilesName);
  QPushButton* removeAddresses = AddButton(this, units, texts::kRemove, 208, 188, 44,
                                           "removeAddresses", texts::kRemoveAddressesName);
  QPushButton* removeAllAddresses = AddButton(this, units, texts::kRemoveAll, 253, 188, 44,
                                              "removeAllAddresses", texts::kRemoveAllAddressesName);
  QPushButton* extract = AddButton(this, units, texts::kExtract, 153, 67, 44, "extract");
  m_paneFiles = new CListPane(&m_listFiles, this);
  m_paneFiles->setObjectName(QStringLiteral("files"));
  m_paneFiles->setAccessibleName(FromProgramText(texts::kFilesToProcess));
  m_paneFiles->setGeometry(units.Rect(10, 12, 130, 154));
  m_paneFiles->SetDecoder([](std::string_view path) { return PathToQString(path); },
                          [](const QString& path) { return PathFromQString(path); });
  m_paneAddresses = new CListPane(&m_listAddresses, this);
  m_paneAddresses->setObjectName(QStringLiteral("addresses"));
  m_paneAddresses->setAccessibleName(FromProgramText(texts::kExtractedAddresses));
  m_paneAddresses->setGeometry(units.Rect(209, 12, 129, 154));
  QWidget* order[] = {
      transfer,           cancel,  select,      removeFiles,    removeAllFiles, removeAddresses,
      removeAllAddresses, extract, m_paneFiles, m_paneAddresses};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // The count lines reach to the right edge of their group, as the rules
  // under them do, so that a count of any size shows whole.
  m_fileCount = new CountLabel(this);
  m_fileCount->setObjectName(QStringLiteral("fileCount"));
  m_fileCount->setGeometry(units.Rect(10, 170, 134, 8));
  AddRule(this, units.Rect(7, 178, 137, 8));
  m_addressCount = new CountLabel(this);
  m_addressCount->setObjectName(QStringLiteral("addressCount"));
  m_addressCount->setGeometry(units.Rect(209, 170, 134, 8));
  AddRule(this, units.Rect(205, 178, 138, 8));
  m_paneFiles->SetCountLine(m_fileCount);
  m_paneAddresses->SetCountLine(m_addressCount);

  // Every button runs through the dispatch point that reports a failure.
  ConnectButton(transfer, this, &CExtractDlg::accept);
  ConnectButton(cancel, this, &CExtractDlg::reject);
  ConnectButton(select, this, &CExtractDlg::OnSelectFiles);
  ConnectButton(removeFiles, this, &CExtractDlg::OnRemoveFiles);
  ConnectButton(removeAllFiles, this, &CExtractDlg::OnRemoveAllFiles);
  ConnectButton(extract, this, &CExtractDlg::OnExtract);
  ConnectButton(removeAddresses, this, &CExtractDlg::OnRemoveAddresses);
  ConnectButton(removeAllAddresses, this, &CExtractDlg::OnRemoveAllAddresses);
  OnInitDialog();
  transfer->setFocus();
}

CExtractDlg::~CExtractDlg() {
  // A long list takes a while to give back: that is done aside.
  SortedAddressList old;
  old.TakeItems(std::move(m_listAddresses));
  JobRunner::DropAside(std::move(old));
  JobRunner::DropAside(std::move(m_arrTransfer));
}

void CExtractDlg::SetProgressDelay(int milliseconds) { JobRunner::SetProgressDelay(milliseconds); }

void CExtractDlg::OnInitDialog() {
  m_arrTransfer.Clear();
  m_listFiles.Reset();
  m_listAddresses.Reset();
  m_paneFiles->SetHorizontalExtent(1250);
  m_paneAddresses->SetHorizontalExtent(1250);
  m_strFileCount = FromProgramText(texts::kFileCountPrefix) + QLatin1Char('0');
  m_strAddressCount = FromProgramText(texts::kAddressCountPrefix) + QLatin1Char('0');
  UpdateData();
}

void CExtractDlg::UpdateData() {
  m_fileCount->SetText(m_strFileCount);
  m_addressCount->SetText(m_strAddressCount);
  m_paneFiles->Refresh();
  m_paneAddresses->Refresh();
}

void CExtractDlg::RefreshFileCount() {
  m_strFileCount = FromProgramText(texts::kFileCountPrefix) + QString::number(m_listFiles.Count());
  UpdateData();
}

void CExtractDlg::RefreshAddressCount() {
  m_strAddressCount =
      FromProgramText(texts::kAddressCountPrefix) + QString::number(m_listAddresses.Count());
  UpdateData();
}

void CExtractDlg::OnSelectFiles() {
  const QList<FileFilter> filters = {
      {FromProgramText(texts::kAllFilesType), QStringLiteral("*")},
      {FromProgramText(texts::kHtmlFilesType), QStringLiteral("*.html;*.htm")},
      {FromProgramText(texts::kTextFilesType), QStringLiteral("*.txt")},
  };
  const QStringList paths =
      FileDialogs::OpenFiles(this, FromProgramText(texts::kOpenTitle), filters);
  if (!paths.isEmpty()) AddFiles(paths);
}

void CExtractDlg::AddFiles(const QStringList& paths) {
  std::vector<std::string> bytes;
  for (const QString& path : paths) bytes.push_back(PathFromQString(path));
  const std::vector<std::string_view> views(bytes.begin(), bytes.end());
  m_listFiles.InsertMany(views);
  RefreshFileCount();
}

void CExtractDlg::OnRemoveFiles() {
  m_listFiles.DeleteWhere(true, [](std::string_view) {});
  RefreshFileCount();
}

void CExtractDlg::OnRemoveAllFiles() {
  m_listFiles.Reset();
  RefreshFileCount();
}

void CExtractDlg::OnRemoveAddresses() {
  m_listAddresses.DeleteWhere(true, [](std::string_view) {});
  RefreshAddressCount();
}

void CExtractDlg::OnRemoveAllAddresses() {
  m_listAddresses.Reset();
  RefreshAddressCount();
}

void CExtractDlg::OnExtract() {
  if (m_listFiles.Empty()) return;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < m_listFiles.Count(); ++i) paths.emplace_back(m_listFiles.Text(i));
  // The files are scanned on a few threads away from the interface thread;
  // each file's addresses are sorted on the thread that scanned it, and the
  // sorted runs merged as they come. A file that cannot be opened, or is no
  // regular file, is skipped; a read error ends a file, and what it gave so
  // far stays. Cancel, or running out of memory, adds nothing.
  ExtractControl control;
  std::atomic<std::uint64_t> total{0};
  SortedBatch found;
  SortedAddressList merged;
  std::vector<SourceProblem> problems;
  const DocumentReader reader;
  const AddressRule rule = m_rule;
  const JobRunner::Outcome outcome = JobRunner::Run(
      this, FromProgramText(texts::kExtractCaption), texts::kExtractProgress,
      [&](JobProgress& progress) {
        std::uint64_t bytes = 0;
        for (const std::string& path : paths) {
          InputFile file;
          if (file.Open(path) == FileErrorCause::kNone) bytes += file.Size();
        }
        total = bytes;
        progress.CheckCancel();
        ExtractFromFiles<FileSortedAddresses>(
            paths, std::max(1u, std::thread::hardware_concurrency()),
            [&](std::size_t, FileSortedAddresses& result) {
              found.AppendRun(result.found);
              problems.insert(problems.end(), result.problems.begin(), result.problems.end());
            },
            &control, rule, &reader);
        progress.CheckCancel();
        found.MergeRuns();
        progress.CheckCancel();
        // Merged into a copy of the list shown, which is put in its place
        // at once afterwards.
        merged = m_listAddresses;
        merged.InsertBatch(found);
      },
      [&](JobProgress& progress) {
        // What is read now: the file, and the bytes done of all (shown in
        // KiB, so that the bar's range fits).
        if (progress.CancelRequested()) control.cancel = true;
        const std::uint64_t all = total;
        const std::uint64_t done = control.bytesDone;
        std::string source = control.Source();
        if (source.empty()) source = paths[std::min(control.fileIndex.load(), paths.size() - 1)];
        progress.SetStep(FormatText(texts::kReadingFile, PathToQString(source),
                                    QStringLiteral("%1 / %2 MB")
                                        .arg(done / 1048576.0, 0, 'f', 1)
                                        .arg(all / 1048576.0, 0, 'f', 1)));
        progress.SetTotal(std::max<std::uint64_t>(all / 1024, 1));
        progress.SetDone(done / 1024);
      });
  if (outcome != JobRunner::Outcome::kDone) {
    JobRunner::DropAside(std::move(merged));
    return;
  }
  SortedAddressList old;
  old.TakeItems(std::move(m_listAddresses));
  m_listAddresses.TakeItems(std::move(merged));
  JobRunner::DropAside(std::move(old));
  RefreshAddressCount();
  // Files that opened but could not be read whole are told, each with its
  // message, after what the others gave is listed.
  if (!problems.empty()) {
    constexpr std::size_t kShown = 20;
    QStringList lines;
    for (const SourceProblem& problem : problems) {
      if (lines.size() == qsizetype(kShown)) {
        lines << QStringLiteral("...");
        break;
      }
      lines << FormatText(FileErrorText(problem.cause, "%1").c_str(), PathToQString(problem.name));
    }
    MessageBoxes::Information(this, lines.join(QLatin1Char('\n')));
  }
}

void CExtractDlg::accept() {
  // A long list is copied away from the interface thread.
  StringArray transfer;
  const SortedAddressList& list = m_listAddresses;
  if (JobRunner::Run(this, FromProgramText(texts::kExtractCaption), texts::kTransferStep,
                     [&](JobProgress&) {
                       list.ForEachText([&](std::string_view text) { transfer.Add(text); });
                     }) != JobRunner::Outcome::kDone) {
    return;
  }
  JobRunner::DropAside(std::move(m_arrTransfer));
  m_arrTransfer = std::move(transfer);
  QDialog::accept();
}

}  // namespace zofrin
