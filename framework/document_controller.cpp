#include "framework/document_controller.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>
#include <new>
#include <stdexcept>

#include "address/file_io.h"
#include "address/list_file.h"
#include "framework/document.h"
#include "framework/file_dialogs.h"
#include "framework/job_runner.h"
#include "framework/message_box.h"
#include "framework/text_codec.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

QStringList ListFilters() {
  return {FromProgramText(texts::kListFilter), FromProgramText(texts::kAllFilesFilter)};
}

QString DefaultSuffix() { return FromProgramText(texts::kDefaultExtension).mid(1); }

// Whether two names lead to one file (the same device and inode), or are
// the same absolute name for a file that is not there.
bool SameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  struct stat first {
  }, second{};
  if (::stat(PathFromQString(a).c_str(), &first) == 0 &&
      ::stat(PathFromQString(b).c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// What a file looks like on disk, or nothing when it is not there.
FileIdentity OnDisk(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(PathFromQString(path).c_str(), &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::stat(PathFromQString(path).c_str(), &st) == 0;
}

}  // namespace

DocumentController::DocumentController(CDocument* document, QWidget* window)
    : QObject(window), m_document(document), m_window(window) {
  connect(document, &CDocument::titleChanged, this, &DocumentController::titleChanged);
}

void DocumentController::SetInitialUpdate(std::function<void()> initialUpdate) {
  m_initialUpdate = std::move(initialUpdate);
}

QString DocumentController::WindowTitle() const {
  return m_document->Title() + FromProgramText(texts::kTitleSeparator) +
         FromProgramText(texts::kAppName);
}

bool DocumentController::SaveModified() {
  if (!m_document->IsModified()) return true;
  switch (MessageBoxes::SavePrompt(m_window, m_document->Title())) {
    case QMessageBox::Yes: return OnFileSave();
    case QMessageBox::No: return true;
    default: return false;
  }
}

bool DocumentController::NewDocument() {
  m_document->OnNewDocument();
  if (m_initialUpdate) m_initialUpdate();
  return true;
}

bool DocumentController::OnFileNew() {
  if (!SaveModified()) return false;
  return NewDocument();
}

bool DocumentController::OnFileOpen() {
  const QString path =
      FileDialogs::OpenFile(m_window, FromProgramText(texts::kOpenTitle), ListFilters());
  if (path.isEmpty()) return false;
  return OpenDocumentFile(path);
}

bool DocumentController::OpenDocumentFile(const QString& path, bool prompt) {
  if (SameFile(path, m_document->PathName())) {
    emit activateRequested();
    return true;
  }
  if (prompt && !SaveModified()) return false;
  return ReadFile(path);
}

bool DocumentController::ReadFile(const QString& path) {
  // The file is read aside, away from the interface thread: the current
  // list stays whole and shown until the new one is ready, and a Cancel
  // leaves it, its flag and its path as they were.
  ListFileError error;
  error.path = PathFromQString(path);
  bool empty = false;
  JobRunner::Outcome outcome = JobRunner::Outcome::kDone;
  try {
    outcome = JobRunner::Run(m_window, FromProgramText(texts::kAppName), texts::kOpenStep,
                             [&](JobProgress& progress) {
                               progress.SetTotal(2);
                               std::string bytes;
                               try {
                                 error = ReadListFileBytes(error.path, bytes);
                               } catch (const std::bad_alloc&) {
                                 // Memory runs out only once the file is open.
                                 error.kind = ListFileError::Kind::kOutOfMemory;
                               }
                               error.path = PathFromQString(path);
                               if (!error.Ok()) return;
                               progress.SetDone(1);
                               progress.CheckCancel();
                               empty = bytes.empty();
                               if (!empty) error.kind = m_document->ReadAside(std::move(bytes));
                               progress.SetDone(2);
                               progress.CheckCancel();
                             });
  } catch (const std::bad_alloc&) {
    error.kind = ListFileError::Kind::kOutOfMemory;
  } catch (const std::length_error&) {
    // More keys or a longer text than a set can hold, as when reading.
    error.kind = ListFileError::Kind::kOutOfMemory;
  } catch (...) {
    // Any other failure is the program's own fault: it goes to the error
    // box, and the list stays as it was.
    m_document->DropRead();
    throw;
  }
  if (outcome == JobRunner::Outcome::kCancelled) {
    m_document->DropRead();
    return false;
  }
  if (error.kind == ListFileError::Kind::kOpen) {
    // Nothing is touched when the file cannot even be opened.
    MessageBoxes::Warning(m_window, ListFileMessage(error, false));
    return false;
  }
  if (!error.Ok()) {
    // A file that failed once open leaves a new, empty list.
    m_document->DropRead();
    m_document->DeleteContents();
    MessageBoxes::Warning(m_window, ListFileMessage(error, false));
    NewDocument();
    return false;
  }
  // The new list goes in place in one step.
  if (empty) {
    m_document->DeleteContents();
  } else {
    m_document->CommitRead();
  }
  m_document->SetModifiedFlag(false);
  m_document->SetPathName(path);
  // The file as it was read, not as it may be by now.
  m_onDisk = error.identity;
  if (m_initialUpdate) m_initialUpdate();
  AddRecent(path);
  // Opening it put right a save of the file that was cut short.
  if (error.recovery.what != Recovery::kNone) {
    MessageBoxes::Warning(m_window, FromProgramText(error.RecoveryMessage()));
  }
  return true;
}

bool DocumentController::MaySaveOver(const QString& path, FileIdentity& expected) {
  expected = {};
  if (!SameFile(path, m_document->PathName()) || !m_onDisk.Known()) return true;
  const FileIdentity now = OnDisk(path);
  // A file gone meanwhile is made anew.
  if (!now.Known()) return true;
  if (now != m_onDisk && !AskSaveOverChanged(path)) return false;
  expected = now;
  return true;
}

bool DocumentController::AskSaveOverChanged(const QString& path) {
  const QString text = FormatText(texts::kChangedOnDisk, path);
  return MessageBoxes::Show(m_window, FromProgramText(texts::kAppName), text, QMessageBox::Warning,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
}

QString DocumentController::ProposedName() const {
  if (!m_document->PathName().isEmpty()) return m_document->PathName();
  QString name = m_document->Title();
  const int cut = name.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
  if (cut >= 0) name.truncate(cut);
  return name + FromProgramText(texts::kDefaultExtension);
}

bool DocumentController::OnFileSave() {
  if (m_document->PathName().isEmpty()) return OnFileSaveAs();
  return DoSave(m_document->PathName());
}

bool DocumentController::OnFileSaveAs() {
  const QString path = FileDialogs::SaveFile(m_window, FromProgramText(texts::kSaveAsTitle),
                                             ProposedName(), ListFilters(), DefaultSuffix());
  if (path.isEmpty()) return false;
  return DoSave(path);
}

bool DocumentController::DoSave(const QString& path) {
  FileIdentity expected;
  if (!MaySaveOver(path, expected)) return false;
  ListFileError error;
  FileIdentity saved;
  for (;;) {
    error = ListFileError();
    error.path = PathFromQString(path);
    if (!SaveOnce(expected, saved, error)) return false;
    // Changed by another program between the question and the save: asked
    // again, about the file as it is now.
    if (error.cause != FileErrorCause::kChanged) break;
    if (!AskSaveOverChanged(path)) return false;
    expected = saved;
  }
  if (!error.Ok()) {
    // The old file, the document's contents, path and flag stay as they were.
    MessageBoxes::Warning(m_window, ListFileMessage(error, true));
    return false;
  }
  m_document->SetModifiedFlag(false);
  m_document->SetPathName(path);
  m_onDisk = saved;
  AddRecent(path);
  return true;
}

bool DocumentController::SaveOnce(const FileIdentity& expected, FileIdentity& saved,
                                  ListFileError& error) {
  // The bytes are made and written away from the interface thread. Cancel
  // is heard until the writing begins; then the file is written whole.
  const JobRunner::Outcome outcome = JobRunner::Run(
      m_window, FromProgramText(texts::kAppName), texts::kSaveStep, [&](JobProgress& progress) {
        progress.SetTotal(2);
        try {
          const std::string bytes = m_document->Store();
          progress.SetDone(1);
          progress.CheckCancel();
          progress.EndCancellable();
          error.cause =
              SaveFileBytes(error.path, bytes, expected.Known() ? &expected : nullptr, &saved);
          if (error.cause != FileErrorCause::kNone) error.kind = ListFileError::Kind::kIo;
          progress.SetDone(2);
        } catch (const std::bad_alloc&) {
          // Out of memory, in making the bytes or in keeping the old ones.
          error.kind = ListFileError::Kind::kOutOfMemory;
        } catch (const std::length_error&) {
          error.kind = ListFileError::Kind::kOutOfMemory;
        }
      });
  return outcome != JobRunner::Outcome::kCancelled;
}

bool DocumentController::OnRecentFile(int index) {
  const QString path = m_recent.Paths().value(index);
  if (path.isEmpty()) return false;
  if (OpenDocumentFile(path)) return true;
  // A recent file that cannot be opened leaves the list, unless the user
  // only cancelled the save prompt.
  if (!Exists(path)) {
    m_recent.Remove(m_recent.Paths().indexOf(path));
    emit recentFilesChanged();
  }
  return false;
}

void DocumentController::OpenDroppedFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    // The drop stops only when the prompt is cancelled or its save fails. A
    // file that cannot be opened leaves the list as it was, changes
    // included, so the next file asks again.
    if (!SameFile(path, m_document->PathName()) && !SaveModified()) break;
    OpenDocumentFile(path, false);
  }
}

void DocumentController::AddRecent(const QString& path) {
  m_recent.Add(path);
  emit recentFilesChanged();
}

}  // namespace zofrin
