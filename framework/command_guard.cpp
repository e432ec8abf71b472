#include "framework/command_guard.h"

#include <cstdio>
#include <new>

#include "framework/message_box.h"
#include "framework/text_codec.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

std::string MessageFor(CommandSource source, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return texts::kOutOfMemory;
  } catch (const CommandError& error) {
    if (*error.what()) return error.what();
  } catch (...) {
    // The library's own texts ("vector::_M_realloc_insert") mean nothing to
    // a user; they get the general text.
  }
  return source == CommandSource::kMenu ? texts::kCommandFailed : texts::kInternalError;
}

}  // namespace

void ReportCommandFailure(QWidget* parent, CommandSource source,
                          std::exception_ptr failure) noexcept {
  try {
    const std::string message = MessageFor(source, failure);
    try {
      MessageBoxes::Error(parent, FromProgramText(message));
    } catch (...) {
      // Too little memory even for the box: say it where it can be said.
      std::fprintf(stderr, "zofrin: %s\n", message.c_str());
    }
  } catch (...) {
    std::fputs("zofrin: Out of memory.\n", stderr);
  }
}

}  // namespace zofrin
