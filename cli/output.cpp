/*
 * Buffers standard output for the commands and reports their failures on standard error. Output
 * collects text in a fixed buffer, writes it with write() and remembers the first error; Cli wraps
 * one Output for standard output. Error and Recovered flush pending output first, so messages
 * follow the results already found. Finish flushes once more and answers 0 or 1, while UsageError
 * answers 2.
 */
#include "cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cli/cli_texts.h"

namespace zofrin::cli {
namespace {

// Writes all of `text` to `fd`; errors on standard error cannot be reported.
void WriteAllTo(int fd, std::string_view text) {
  // Interrupted writes are retried; a failure or a zero-byte write silently stops the loop.
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

// Whether the descriptor is a terminal is checked once here, and the buffer is allocated once.
Output::Output(int fd) : m_fd(fd), m_terminal(::isatty(fd) == 1), m_buffer(new char[kCapacity]) {}

void MaskControls(std::string& text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // C0 controls, including tab and newline, as well as DEL and the C1 bytes 0x80–0x9F, become
    // '?'. For example, "a\tb" becomes "a?b".
    if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) c = '?';
  }
}

void Output::Shown(std::string_view text) {
  if (!m_terminal) {
    Put(text);
    return;
  }
  std::string safe(text);
  MaskControls(safe);
  Put(safe);
}

// Pending bytes go out first to keep the order. Text of kCapacity bytes or more is written
// directly; shorter text starts the emptied buffer.
void Output::PutLarge(std::string_view text) {
  if (m_used > 0) {
    WriteOut(m_buffer.get(), m_used);
    m_used = 0;
  }
  if (text.size() >= kCapacity) {
    WriteOut(text.data(), text.size());
  } else {
    std::memcpy(m_buffer.get(), text.data(), text.size());
    m_used = text.size();
  }
}

void Output::WriteOut(const char* data, std::size_t size) {
  // After the first error nothing more is written. A zero-byte write counts as ENOSPC.
  while (size > 0 && m_error == 0) {
    const ssize_t n = ::write(m_fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_error = errno;
    } else if (n == 0) {
      m_error = ENOSPC;
    } else {
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
}

bool Output::Flush() {
  if (m_used > 0) {
    WriteOut(m_buffer.get(), m_used);
    m_used = 0;
  }
  return m_error == 0;
}

Cli::Cli() : m_out(STDOUT_FILENO) {}

void Cli::Error(std::string_view message) {
  m_failed = true;
  // What was found before the failure shows before its message.
  m_out.Flush();
  std::string line;
  line.reserve(message.size() + 16);
  line += cli_texts::kProgram;
  line += ": ";
  line += message;
  // A message names files and archive members, whose names may hold any
  // byte.
  if (::isatty(STDERR_FILENO) == 1) MaskControls(line);
  line += '\n';
  WriteAllTo(STDERR_FILENO, line);
}

void Cli::FileError(FileErrorCause cause, std::string_view path) {
  Error(FileErrorText(cause, path));
}

void Cli::ListError(const ListFileError& error, bool writing) {
  using Kind = ListFileError::Kind;
  const std::string message = error.Message(writing);
  // Open and I/O messages are passed on as they are; every other kind gets the path in front.
  if (error.kind == Kind::kOpen || error.kind == Kind::kIo) {
    Error(message);
  } else {
    Error(error.path + ": " + message);
  }
}

void Cli::Recovered(const ListFileError& error) {
  std::string message = error.RecoveryMessage();
  if (message.empty()) return;
  // Newlines become spaces so the notice stays on one line. It leaves m_failed alone, so the exit
  // status is unchanged.
  std::replace(message.begin(), message.end(), '\n', ' ');
  m_out.Flush();
  WriteAllTo(STDERR_FILENO, std::string(cli_texts::kProgram) + ": " + message + "\n");
}

int Cli::Finish() {
  if (!m_out.Flush()) {
    // Reported directly: Error() would try to flush again.
    m_failed = true;
    std::string line = cli_texts::kProgram;
    line += ": ";
    line += FileErrorText(CauseFromErrno(m_out.Error()), cli_texts::kStandardOutput);
    line += '\n';
    WriteAllTo(STDERR_FILENO, line);
  }
  return m_failed ? 1 : 0;
}

int UsageError(std::string_view message, std::string_view usage, std::string_view command) {
  std::string text = cli_texts::kProgram;
  text += ": ";
  text += message;
  text += "\nUsage: ";
  text += usage;
  text += "\nTry 'zofrin-cli ";
  if (!command.empty()) {
    text += command;
    text += ' ';
  }
  text += "--help' for more information.\n";
  WriteAllTo(STDERR_FILENO, text);
  // Status 2 sets usage errors apart from the status 1 that Finish gives for other failures.
  return 2;
}

}  // namespace zofrin::cli
