#include "framework/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "framework/text_codec.h"

namespace zofrin {

void PutClipboardText(const std::string& text) { PutClipboardText(FromProgramText(text)); }

void PutClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

bool ClipboardHasText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data != nullptr && data->hasText();
}

std::optional<std::string> GetClipboardText() {
  std::optional<QString> text = GetClipboardUnicode();
  if (!text) return std::nullopt;
  return ClipboardToProgramText(std::move(*text));
}

std::optional<QString> GetClipboardUnicode() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return data->text();
}

std::string ClipboardToProgramText(QString text) {
  const qsizetype zero = text.indexOf(QChar(0));
  if (zero >= 0) text.truncate(zero);
  return ToProgramText(text);
}

}  // namespace zofrin
