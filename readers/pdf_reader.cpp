// The text of a PDF through poppler, page by page. A PDF may take long to
// read: the pages and the time one file may take are bounded, and a Cancel
// is heard while a page is laid out, not only between pages, since one page
// of a hostile file can take minutes. Poppler's own document classes are
// used for this: they ask a callback now and then whether to go on.
#include <Error.h>
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "readers/reader_context.h"

namespace zofrin::readers {
namespace {

using Clock = std::chrono::steady_clock;

// Poppler's settings are one object for the whole process, made before the
// first document; its messages about damaged files are not ours to show.
void InitPoppler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    setErrorCallback([](ErrorCategory, Goffset, const char*) {});
  });
}

// What the layout of a page asks, every few of its operations.
struct PageWatch {
  const Context* context;
  Clock::time_point deadline;
  bool late = false;

  static bool Abort(void* data) {
    auto* watch = static_cast<PageWatch*>(data);
    if (watch->context->Stop()) return true;
    watch->late = Clock::now() > watch->deadline;
    return watch->late;
  }
};

std::unique_ptr<PDFDoc> Open(const std::string* path, std::string_view memory) {
  if (path) return std::make_unique<PDFDoc>(std::make_unique<GooString>(*path));
  // The document reads the bytes in place; they outlive it.
  return std::make_unique<PDFDoc>(
      new MemStream(memory.data(), 0, static_cast<Goffset>(memory.size()), Object(objNull)));
}

}  // namespace

void ReadPdf(Context& context, const std::string& name, const std::string* path,
             std::string_view memory) {
  InitPoppler();
  const std::unique_ptr<PDFDoc> document = Open(path, memory);
  if (!document->isOk()) {
    context.Problem(document->getErrorCode() == errEncrypted ? FileErrorCause::kEncrypted
                                                             : FileErrorCause::kDamaged,
                    name);
    return;
  }
  PageWatch watch{&context, Clock::now() + std::chrono::seconds(context.Limits().maxPdfSeconds)};
  TextOut out(context, name);
  const int pages = document->getNumPages();
  for (int i = 1; i <= pages && !context.Stop(); ++i) {
    if (i > context.Limits().maxPdfPages || Clock::now() > watch.deadline) {
      context.Problem(FileErrorCause::kTooSlow, name);
      break;
    }
    Page* page = document->getPage(i);
    if (!page) continue;
    // Laid out as a reader sees the page, columns kept apart.
    TextOutputDev text(nullptr, true, 0, false, false);
    document->displayPage(&text, i, 72, 72, 0, false, true, false, &PageWatch::Abort, &watch);
    if (context.Stop()) break;
    if (watch.late) {
      // The page was left half laid out: its text may end inside an address.
      context.Problem(FileErrorCause::kTooSlow, name);
      break;
    }
    double width = page->getCropWidth();
    double height = page->getCropHeight();
    if (page->getRotate() == 90 || page->getRotate() == 270) std::swap(width, height);
    const std::unique_ptr<GooString> utf8(text.getText(0, 0, width, height));
    if (utf8) out.Utf8(utf8->toStr());
    out.Bytes("\n");
  }
  out.End();
}

}  // namespace zofrin::readers
