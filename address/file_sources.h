// A file read as the texts it holds: a reader of a file format hands the
// extraction each text of a file (a mail's parts, an archive's members, a
// document's body) as a source of its own, in code-page bytes. The formats
// themselves are read outside the core; the core knows only this interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "address/file_error.h"

namespace zofrin {

// A source of a file that could not be read, in whole or in part. `name` is
// what the user is told: the file's path, followed by ": " and the member
// when it lies inside an archive ("mail.zip: 2024/03.eml").
struct SourceProblem {
  FileErrorCause cause = FileErrorCause::kNone;
  std::string name;
};

// Takes the texts of one file from a reader, one source after another.
class SourceSink {
 public:
  virtual ~SourceSink() = default;

  // A new text begins, named as a SourceProblem is.
  virtual void Begin(std::string_view name) = 0;
  // More of the current text, in code-page bytes.
  virtual void Text(std::string_view bytes) = 0;
  // The current text ends; `whole` is false when reading it stopped early,
  // in which case an address the text may go on with is left out rather
  // than handed out cut short.
  virtual void End(bool whole) = 0;
  virtual void Problem(FileErrorCause cause, std::string_view name) = 0;
  // Whether the reader should stop (the extraction was cancelled).
  virtual bool Stopped() const = 0;
};

// Reads the files of the kinds it knows. Its methods may be called on
// several threads at once.
class FileReader {
 public:
  virtual ~FileReader() = default;

  // Whether the file at `path`, whose first bytes are `head` (the whole
  // file when it is shorter), is one this reader reads. A file it does not
  // take is read as plain text.
  virtual bool Recognises(std::string_view path, std::string_view head) const = 0;
  // Whether the folder at `path` is one this reader reads.
  virtual bool ReadsFolder(const std::string& path) const = 0;
  // Hands the texts of the file or folder at `path` to `sink`.
  virtual void Read(const std::string& path, SourceSink& sink) const = 0;
};

}  // namespace zofrin
