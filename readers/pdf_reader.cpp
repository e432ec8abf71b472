// The text of a PDF through poppler, page by page. A PDF may take long to
// read: the pages and the time one file may take are bounded, and a Cancel
// is heard between pages.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "readers/reader_context.h"

namespace zofrin::readers {
namespace {

void QuietPoppler() {
  static std::once_flag once;
  std::call_once(
      once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

void ReadPdf(Context& context, const std::string& name, const std::string* path,
             std::string_view memory) {
  QuietPoppler();
  std::unique_ptr<poppler::document> document(
      path ? poppler::document::load_from_file(*path)
           : poppler::document::load_from_raw_data(memory.data(), static_cast<int>(memory.size())));
  if (!document) {
    context.Problem(FileErrorCause::kDamaged, name);
    return;
  }
  if (document->is_locked()) {
    context.Problem(FileErrorCause::kEncrypted, name);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::seconds(context.Limits().maxPdfSeconds);
  TextOut out(context, name);
  const int pages = document->pages();
  for (int i = 0; i < pages && !context.Stop(); ++i) {
    if (i >= context.Limits().maxPdfPages || std::chrono::steady_clock::now() - start > limit) {
      context.Problem(FileErrorCause::kTooSlow, name);
      break;
    }
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    const poppler::byte_array text = page->text().to_utf8();
    out.Utf8(std::string_view(text.data(), text.size()));
    out.Bytes("\n");
  }
  out.End();
}

}  // namespace zofrin::readers
