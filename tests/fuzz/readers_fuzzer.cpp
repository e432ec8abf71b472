// Any bytes given to the readers of file formats, as a member of an archive
// is read and, for every other input, as a file on disk. Whatever the
// bytes, reading ends, with texts begun and ended in pairs and each named
// after the file; the limits are small here, so that a bomb ends soon.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "address/file_io.h"
#include "address/scanner.h"
#include "address/validity.h"
#include "readers/document_reader.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "readers_fuzzer: %s\n", what);
  std::abort();
}

class Sink final : public zofrin::SourceSink {
 public:
  explicit Sink(std::string name) : m_name(std::move(name)) {}
  void Begin(std::string_view name) override {
    Check(!m_open, "a text begun inside another");
    Check(name.substr(0, m_name.size()) == m_name, "a text not named after its file");
    m_open = true;
    m_scanner.Reset();
  }
  void Text(std::string_view bytes) override {
    Check(m_open, "text outside a text");
    std::memcpy(m_scanner.Reserve(bytes.size()), bytes.data(), bytes.size());
    m_scanner.Commit(bytes.size(), [](std::string_view address) {
      Check(zofrin::IsValidAddress(address), "an invalid address");
    });
  }
  void End(bool) override {
    Check(m_open, "a text ended twice");
    m_open = false;
    m_scanner.Finish([](std::string_view) {});
  }
  void Problem(zofrin::FileErrorCause, std::string_view name) override {
    Check(name.substr(0, m_name.size()) == m_name, "a problem not named after its file");
  }
  bool Stopped() const override { return false; }
  bool Open() const { return m_open; }

 private:
  std::string m_name;
  zofrin::StreamScanner m_scanner;
  bool m_open = false;
};

zofrin::ReaderLimits Limits() {
  zofrin::ReaderLimits limits;
  limits.maxExpanded = 16 << 20;
  limits.maxInMemory = 8 << 20;
  limits.maxPdfPages = 20;
  limits.maxPdfSeconds = 5;
  return limits;
}

const zofrin::DocumentReader& Reader() {
  static const zofrin::DocumentReader reader(Limits());
  return reader;
}

void ReadBoth(std::string_view bytes, bool onDisk) {
  {
    Sink sink("member");
    Reader().ReadBytes("member", bytes, sink);
    Check(!sink.Open(), "a text left open");
  }
  if (!onDisk) return;
  const char* dir = std::getenv("ZOFRIN_FUZZ_WORKDIR");
  const std::string path = std::string(dir ? dir : "/tmp") + "/input";
  Check(zofrin::SaveFileBytes(path, bytes) == zofrin::FileErrorCause::kNone, "cannot write");
  Sink sink(path);
  if (Reader().Recognises(path, bytes)) Reader().Read(path, sink);
  Check(!sink.Open(), "a text left open");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The libraries' own global state, made once here so that it is not
  // taken for a leak of the first input.
  ReadBoth("From: a@example.com\nTo: b@example.com\n\nbody\n", false);
  ReadBoth("%PDF-1.4\n", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadBoth(bytes, size % 2 == 0);
  return 0;
}
