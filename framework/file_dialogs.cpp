/*
 * Shows the program's open and save dialogs or, while scripted, answers them from a queue instead.
 * Every public call builds a FileDialogRequest and goes through Run. When the script is active,
 * the request is recorded and the next queued list of files is returned, with no dialog shown.
 * Otherwise a non-native QFileDialog is set up, and each filter's real patterns are handed to its
 * file model. SetScripted empties both the queue and the recorded requests, QueueAnswer adds
 * answers in order, and TakeRequests hands the recorded requests over.
 */
#include "framework/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <algorithm>
#include <deque>

namespace zofrin {
namespace {

// Shared by every call through TheScript: answers are used first in, first out, and requests pile
// up until TakeRequests takes them.
struct Script {
  bool active = false;
  std::deque<QStringList> answers;
  std::vector<FileDialogRequest> requests;
};

Script& TheScript() {
  static Script script;
  return script;
}

// "*.*" means every file where such filters come from; here it would leave
// out names without a dot. A type whose text names "*.*" gets "*" instead,
// keeping its text.
QList<FileFilter> WithAllFiles(const QStringList& texts, QList<FileFilter> patterns) {
  static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
  for (const QString& text : texts) {
    const bool given = std::any_of(patterns.begin(), patterns.end(),
                                   [&](const FileFilter& filter) { return filter.text == text; });
    // A type whose patterns the caller gave keeps them as given; only the others are derived from
    // their text.
    if (given) continue;
    const QRegularExpressionMatch match = inParentheses.match(text);
    if (!match.hasMatch()) continue;
    QStringList names = match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!names.contains(QStringLiteral("*.*"))) continue;
    // Traced: "Lists (*.lse *.*)" splits into "*.lse" and "*.*", and the type gets the patterns
    // "*.lse;*"; a text without "*.*" or without parentheses adds nothing.
    names.replaceInStrings(QRegularExpression(QStringLiteral("^\\*\\.\\*$")), QStringLiteral("*"));
    patterns.append({text, names.join(QLatin1Char(';'))});
  }
  return patterns;
}

QStringList Run(QWidget* parent, const FileDialogRequest& request, const QString& suffix,
                const QList<FileFilter>& givenPatterns = {}) {
  Script& script = TheScript();
  if (script.active) {
    script.requests.push_back(request);
    // An empty queue answers as a cancelled dialog would, with no files.
    if (script.answers.empty()) return {};
    QStringList answer = script.answers.front();
    script.answers.pop_front();
    return answer;
  }
  const QList<FileFilter> patterns = WithAllFiles(request.filters, givenPatterns);
  QFileDialog dialog(parent, request.title);
  // The program's own dialog, so that "*.lse" matches whatever the letter
  // case, as it does in the list-file filters of every dialog here.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setNameFilters(request.filters);
  // The dialog takes the patterns from the text between parentheses, split
  // at blanks; where a type names them otherwise, give it the real ones.
  auto usePatterns = [&dialog, patterns](const QString& text) {
    for (const FileFilter& filter : patterns) {
      if (filter.text != text) continue;
      if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        model->setNameFilters(filter.patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts));
      }
    }
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, usePatterns);
  dialog.selectNameFilter(request.filters.value(0));
  // The first filter is set up here directly, and the connection above covers each filter picked
  // later.
  usePatterns(request.filters.value(0));
  if (request.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    if (!request.proposed.isEmpty()) dialog.selectFile(request.proposed);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  // A cancelled dialog gives no files, so the callers' value(0) gives an empty name.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

QString FileDialogs::OpenFile(QWidget* parent, const QString& title, const QStringList& filters) {
  FileDialogRequest request{title, filters, {}, false, false};
  // With plain filter texts, only the types whose text names "*.*" get patterns of their own, from
  // WithAllFiles.
  return Run(parent, request, {}).value(0);
}

QString FileDialogs::OpenFile(QWidget* parent, const QString& title,
                              const QList<FileFilter>& filters) {
  QStringList texts;
  for (const FileFilter& filter : filters) texts << filter.text;
  FileDialogRequest request{title, texts, {}, false, false};
  return Run(parent, request, {}, filters).value(0);
}

QStringList FileDialogs::OpenFiles(QWidget* parent, const QString& title,
                                   const QList<FileFilter>& filters) {
  QStringList texts;
  for (const FileFilter& filter : filters) texts << filter.text;
  FileDialogRequest request{title, texts, {}, false, true};
  return Run(parent, request, {}, filters);
}

QString FileDialogs::SaveFile(QWidget* parent, const QString& title, const QString& proposed,
                              const QStringList& filters, const QString& defaultSuffix) {
  FileDialogRequest request{title, filters, proposed, true, false};
  QString file = Run(parent, request, defaultSuffix).value(0);
  // The suffix is added here as well, so a scripted answer gets it too: "list" with the suffix
  // "lse" becomes "list.lse", while a name that has any suffix stays as it is.
  if (!file.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(file).suffix().isEmpty()) {
    file += QLatin1Char('.') + defaultSuffix;
  }
  return file;
}

void FileDialogs::SetScripted(bool scripted) {
  Script& script = TheScript();
  script.active = scripted;
  script.answers.clear();
  script.requests.clear();
}

void FileDialogs::QueueAnswer(const QStringList& files) { TheScript().answers.push_back(files); }

std::vector<FileDialogRequest> FileDialogs::TakeRequests() {
  std::vector<FileDialogRequest> requests;
  // The swap leaves the script's list empty, so each recorded request is handed over only once.
  requests.swap(TheScript().requests);
  return requests;
}

}  // namespace zofrin
