// The reader of the file formats people keep addresses in: mail (single
// messages, mbox files, Maildir folders), text in UTF-16 or UTF-32,
// compressed files and archives, office documents and PDF. Every other file
// is left to the plain reading of the extraction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "address/file_sources.h"

namespace zofrin {

// How far one file may take the reader.
struct ReaderLimits {
  // Bytes all members of one file may expand to together. The texts given
  // on the user's screen say 1 GB; keep them in step.
  std::uint64_t maxExpanded = std::uint64_t{1} << 30;
  // Archives, compressed files and mail attachments inside each other.
  int maxDepth = 8;
  // A member read whole into memory: a mail, a PDF or a zip inside an
  // archive.
  std::size_t maxInMemory = std::size_t{256} << 20;
  // Pages and seconds for one PDF.
  int maxPdfPages = 100000;
  int maxPdfSeconds = 60;
};

class DocumentReader final : public FileReader {
 public:
  explicit DocumentReader(ReaderLimits limits = {});

  bool Recognises(std::string_view path, std::string_view head) const override;
  bool ReadsFolder(const std::string& path) const override;
  void Read(const std::string& path, SourceSink& sink) const override;

  // Reads `bytes` as the content of a file named `name`, whatever its kind,
  // plain text included.
  void ReadBytes(const std::string& name, std::string_view bytes, SourceSink& sink) const;

 private:
  ReaderLimits m_limits;
};

}  // namespace zofrin
