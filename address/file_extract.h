// Extraction from many files: each file's text (the file-text rule, or the
// texts a reader of its format finds) scanned on its own, on a few threads,
// with the results handed over in the files' order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "address/file_error.h"
#include "address/file_io.h"
#include "address/file_sources.h"
#include "address/file_text.h"
#include "address/sorted_list.h"
#include "address/string_array.h"
#include "address/validity.h"

namespace zofrin {

// Collects what one file gave, on the thread that scans it: its addresses in
// order, duplicates kept, and why it could not be opened, or why reading it
// stopped early (what it gave before stands). Anything but a regular file is
// not opened. Collectors are reused from file to file, so their buffers grow
// once.
class FileCollector {
 public:
  virtual ~FileCollector() = default;

  virtual void Add(std::string_view address) = 0;
  // Called on the scanning thread once the file is done, before it is handed
  // over: the place for work on the file's addresses that may run in parallel.
  virtual void Finish() {}

  // Makes the collector ready for another file.
  void Reset() {
    openCause = readCause = FileErrorCause::kNone;
    problems.clear();
    Clear();
  }

  FileErrorCause openCause = FileErrorCause::kNone;
  FileErrorCause readCause = FileErrorCause::kNone;
  // The parts of the file a reader could not read, each named.
  std::vector<SourceProblem> problems;

 protected:
  // Forgets the addresses, keeping the buffers.
  virtual void Clear() = 0;
};

// The addresses themselves.
class FileAddresses final : public FileCollector {
 public:
  void Add(std::string_view address) override { found.Add(address); }

  StringArray found;

 protected:
  void Clear() override { found.Clear(); }
};

// Shared with whoever watches a long extraction.
struct ExtractControl {
  std::atomic<bool> cancel{false};          // stop after the current piece
  std::atomic<std::uint64_t> bytesDone{0};  // bytes read so far
  std::atomic<std::size_t> fileIndex{0};    // the last file started

  // What is being read: the path of the last file started, or a member
  // of it ("/home/ann/mail.zip: 2024/03.eml").
  void SetSource(std::string_view name) {
    std::lock_guard lock(m_sourceMutex);
    m_source.assign(name);
  }
  std::string Source() const {
    std::lock_guard lock(m_sourceMutex);
    return m_source;
  }

 private:
  mutable std::mutex m_sourceMutex;
  std::string m_source;
};

// Hands the texts a reader finds to the scanner, each scanned on its own.
template <class Add>
class ScanningSink final : public SourceSink {
 public:
  ScanningSink(StreamScanner& scanner, Add& add, ExtractControl* control,
               std::vector<SourceProblem>& problems)
      : m_scanner(scanner), m_add(add), m_control(control), m_problems(problems) {}

  void Begin(std::string_view name) override {
    m_scanner.Reset();
    if (m_control) m_control->SetSource(name);
  }
  void Text(std::string_view bytes) override {
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), kTextReadSize);
      std::memcpy(m_scanner.Reserve(n), bytes.data(), n);
      m_scanner.Commit(n, m_add);
      bytes.remove_prefix(n);
    }
  }
  void End(bool whole) override {
    if (whole) {
      m_scanner.Finish(m_add);
    } else {
      m_scanner.Reset();
    }
  }
  void Problem(FileErrorCause cause, std::string_view name) override {
    m_problems.push_back({cause, std::string(name)});
  }
  bool Stopped() const override { return m_control && m_control->cancel.load(); }

 private:
  StreamScanner& m_scanner;
  Add& m_add;
  ExtractControl* m_control;
  std::vector<SourceProblem>& m_problems;
};

// Scans the file (or, for a reader that takes folders, the folder) at
// `path` as the extraction does, handing each address to `add`. A file that
// `reader` recognises is read through it; any other is read as plain text,
// and so is every file when there is no reader. Sets `openCause` when the
// file could not be opened and answers the cause of a read failure; a
// reader's problems go to `problems`.
template <class Add>
FileErrorCause ScanFileSources(const std::string& path, StreamScanner& scanner, Add&& add,
                               const FileReader* reader, ExtractControl* control,
                               FileErrorCause& openCause, std::vector<SourceProblem>& problems) {
  if (control) control->SetSource(path);
  ScanningSink<Add> sink(scanner, add, control, problems);
  InputFile file;
  openCause = file.Open(path);
  if (openCause == FileErrorCause::kAccessDenied && reader && reader->ReadsFolder(path)) {
    openCause = FileErrorCause::kNone;
    reader->Read(path, sink);
    return FileErrorCause::kNone;
  }
  if (openCause != FileErrorCause::kNone) return FileErrorCause::kNone;
  std::uint64_t reported = 0;
  bool claimed = false;
  const FileErrorCause cause = ScanFileText(
      file, scanner, add,
      [&](std::uint64_t bytes) {
        if (!control) return true;
        control->bytesDone += bytes - reported;
        reported = bytes;
        return !control->cancel.load();
      },
      [&](std::string_view head) { return reader && reader->Recognises(path, head); }, claimed);
  if (claimed) reader->Read(path, sink);
  if (control) control->bytesDone += std::max<std::uint64_t>(file.Size(), reported) - reported;
  return cause;
}

// The addresses put in display order on the scanning thread, ready to be
// merged into a list.
class FileSortedAddresses final : public FileCollector {
 public:
  void Add(std::string_view address) override { found.Add(address); }
  void Finish() override { found.Sort(); }

  SortedBatch found;

 protected:
  void Clear() override { found.Clear(); }
};

// Scans the files at `paths` on up to `threads` threads, each file's
// addresses going to a collector from `make`, and calls
// deliver(index, collector) on the calling thread for each file, in the order
// of `paths`. Only a few files' results are held ahead of delivery. After a
// cancel the files not yet started give nothing. Addresses are found by
// `rule`.
void ExtractFromFilesWith(const std::vector<std::string>& paths, unsigned threads,
                          const std::function<std::unique_ptr<FileCollector>()>& make,
                          const std::function<void(std::size_t, FileCollector&)>& deliver,
                          ExtractControl* control = nullptr,
                          AddressRule rule = AddressRule::kClassic,
                          const FileReader* reader = nullptr);

// The same with collectors of type `Collector`.
template <class Collector, class Deliver>
void ExtractFromFiles(const std::vector<std::string>& paths, unsigned threads, Deliver&& deliver,
                      ExtractControl* control = nullptr, AddressRule rule = AddressRule::kClassic,
                      const FileReader* reader = nullptr) {
  ExtractFromFilesWith(
      paths, threads, [] { return std::make_unique<Collector>(); },
      [&](std::size_t index, FileCollector& collector) {
        deliver(index, static_cast<Collector&>(collector));
      },
      control, rule, reader);
}

}  // namespace zofrin
