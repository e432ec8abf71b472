#include "framework/text_codec.h"

#include <QFile>
#include <QUrl>

#include "address/codepage.h"

namespace zofrin {

QString FromProgramText(std::string_view bytes) {
  // Each byte is one UTF-16 unit: written straight into the string, so that
  // a long text (a whole list copied) takes no room beyond the two.
  static const std::u16string kUnits = [] {
    std::string all(256, '\0');
    for (int byte = 0; byte < 256; ++byte)
      all[static_cast<std::size_t>(byte)] = static_cast<char>(byte);
    return Cp1252ToUtf16(all);
  }();
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (const char byte : bytes) *out++ = kUnits[static_cast<unsigned char>(byte)];
  return text;
}

std::string ToProgramText(const QString& text) {
  return Utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t Utf8Length(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned first = p[0];
  if (first < 0x80) return 1;
  std::size_t length = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  // Over-long forms, UTF-16 surrogates and code points beyond U+10FFFF.
  if ((first == 0xE0 && p[1] < 0xA0) || (first == 0xED && p[1] >= 0xA0) ||
      (first == 0xF0 && p[1] < 0x90) || (first == 0xF4 && p[1] >= 0x90)) {
    return 0;
  }
  return length;
}

// A byte that is not part of well-formed UTF-8 stands in a path as the lone
// low surrogate U+DC80 to U+DCFF, which UTF-8 cannot hold: the name shows
// as well as it can and turns back into the same bytes.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

}  // namespace

QString PathToQString(std::string_view path) {
  QString text;
  text.reserve(static_cast<qsizetype>(path.size()));
  std::size_t runStart = 0;
  std::size_t pos = 0;
  auto flush = [&] {
    text += QString::fromUtf8(path.data() + runStart, static_cast<qsizetype>(pos - runStart));
  };
  while (pos < path.size()) {
    const std::size_t length = Utf8Length(path.substr(pos));
    if (length > 0) {
      pos += length;
      continue;
    }
    flush();
    text += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(path[pos])));
    runStart = ++pos;
  }
  flush();
  return text;
}

std::string PathFromQString(const QString& path) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(path.size()));
  qsizetype runStart = 0;
  auto flush = [&](qsizetype end) {
    const QByteArray run = QStringView(path).mid(runStart, end - runStart).toUtf8();
    bytes.append(run.constData(), static_cast<std::size_t>(run.size()));
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t unit = path[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (!IsEscapedByte(unit)) continue;
    flush(i);
    bytes += static_cast<char>(unit - kEscapeBase);
    runStart = i + 1;
  }
  flush(path.size());
  return bytes;
}

QString PathFromFileUri(const QString& uri) {
  const QUrl url(uri);
  if (!url.isValid() || url.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0) {
    return {};
  }
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
    return {};
  }
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
  if (!bytes.startsWith('/')) return {};
  return PathToQString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString FileUriFromPath(const QString& absolutePath) {
  const std::string bytes = PathFromQString(absolutePath);
  return QStringLiteral("file://") +
         QString::fromLatin1(
             QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/"));
}

QString FormatText(const char* pattern, const QString& arg) {
  QString text = FromProgramText(pattern);
  return text.replace(QStringLiteral("%1"), arg);
}

QString FormatText(const char* pattern, const QString& arg1, const QString& arg2) {
  return FormatText(pattern, arg1).replace(QStringLiteral("%2"), arg2);
}

QString ListFileMessage(const ListFileError& error, bool writing) {
  // The message with "%1" for the path gives the pattern; the path itself is
  // file-system bytes, not program text.
  ListFileError pattern = error;
  pattern.path = "%1";
  return FormatText(pattern.Message(writing).c_str(), PathToQString(error.path));
}

}  // namespace zofrin
