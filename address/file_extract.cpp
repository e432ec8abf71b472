#include "address/file_extract.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "address/file_io.h"
#include "address/file_text.h"
#include "address/run_both.h"

namespace zofrin {
namespace {

void ScanInto(const std::string& path, StreamScanner& scanner, FileCollector& result,
              ExtractControl* control, const FileReader* reader) {
  if (control && control->cancel) return;
  try {
    result.readCause = ScanFileSources(
        path, scanner, [&](std::string_view address) { result.Add(address); }, reader, control,
        result.openCause, result.problems);
  } catch (const std::bad_alloc&) {
    // What fitted stands; the rest of this file is given up.
    result.readCause = FileErrorCause::kGeneric;
  }
}

void ScanOne(const std::string& path, StreamScanner& scanner, FileCollector& result,
             ExtractControl* control, const FileReader* reader) {
  ScanInto(path, scanner, result, control, reader);
  // A collector that runs out of memory here keeps what it holds.
  try {
    result.Finish();
  } catch (const std::bad_alloc&) {
    result.readCause = FileErrorCause::kGeneric;
  }
}

void ExtractInTurn(const std::vector<std::string>& paths,
                   const std::function<std::unique_ptr<FileCollector>()>& make,
                   const std::function<void(std::size_t, FileCollector&)>& deliver,
                   ExtractControl* control, AddressRule rule, const FileReader* reader) {
  StreamScanner scanner(rule);
  const std::unique_ptr<FileCollector> result = make();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (control) control->fileIndex = i;
    result->Reset();
    ScanOne(paths[i], scanner, *result, control, reader);
    deliver(i, *result);
  }
}

// Files scanned on several threads and delivered on this one in their
// order. The first exception a scanning thread or `deliver` throws stops
// everything; it is thrown again once the threads have ended.
class ParallelExtract {
 public:
  using Make = std::function<std::unique_ptr<FileCollector>()>;
  using Deliver = std::function<void(std::size_t, FileCollector&)>;

  ParallelExtract(const std::vector<std::string>& paths, unsigned threads, const Make& make,
                  const Deliver& deliver, ExtractControl* control, AddressRule rule,
                  const FileReader* reader)
      : m_rule(rule),
        m_paths(paths),
        m_make(make),
        m_deliver(deliver),
        m_control(control),
        m_reader(reader),
        m_results(paths.size()),
        m_window(8 * static_cast<std::size_t>(threads)) {
    // Waiting, being filled or being delivered: no more collectors than this.
    m_spare.reserve(std::min<std::size_t>(paths.size(), m_window + threads + 1));
  }

  // One scanning thread: takes the next file while it may run ahead.
  void Scan() {
    StreamScanner scanner(m_rule);
    for (;;) {
      std::size_t index;
      std::unique_ptr<FileCollector> result;
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
          return m_next >= m_paths.size() || m_failure || m_next < m_delivered + m_window;
        });
        if (m_next >= m_paths.size() || m_failure) return;
        index = m_next++;
        if (!m_spare.empty()) {
          result = std::move(m_spare.back());
          m_spare.pop_back();
        }
      }
      if (m_control) m_control->fileIndex = std::max<std::size_t>(m_control->fileIndex, index);
      try {
        if (!result) result = m_make();
        ScanOne(m_paths[index], scanner, *result, m_control, m_reader);
      } catch (...) {
        Fail();
        return;
      }
      {
        std::lock_guard lock(m_mutex);
        m_results[index] = std::move(result);
      }
      m_changed.notify_all();
    }
  }

  // Hands over each file's result in turn as it is ready; then throws the
  // failure that stopped the run, if any, once `threads` have ended.
  void DeliverAll(WorkerThreads& threads) {
    try {
      DeliverInTurn();
    } catch (...) {
      Fail();  // the scanning threads must not wait for delivery forever
    }
    threads.Join();
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  void DeliverInTurn() {
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
      std::unique_ptr<FileCollector> result;
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_results[i] != nullptr || m_failure; });
        if (m_failure) break;
        result = std::move(m_results[i]);
      }
      m_deliver(i, *result);
      result->Reset();
      {
        std::lock_guard lock(m_mutex);
        m_delivered = i + 1;
        m_spare.push_back(std::move(result));
      }
      m_changed.notify_all();
    }
  }

  void Fail() {
    {
      std::lock_guard lock(m_mutex);
      if (!m_failure) m_failure = std::current_exception();
    }
    m_changed.notify_all();
  }

  const AddressRule m_rule;
  const std::vector<std::string>& m_paths;
  const Make& m_make;
  const Deliver& m_deliver;
  ExtractControl* m_control;
  const FileReader* m_reader;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::unique_ptr<FileCollector>> m_results;
  std::size_t m_next = 0;       // the next file to start
  std::size_t m_delivered = 0;  // files handed over
  std::exception_ptr m_failure;
  // A scanning thread runs at most this many files ahead of delivery, which
  // bounds the memory the waiting results take. The room is there so that
  // the threads go on while delivery waits, for instance on a slow reader
  // of what is printed.
  const std::size_t m_window;
  // Results handed over go back to the scanning threads, emptied but with
  // their buffers, so the memory they grow into is reused instead of
  // returned to the system and faulted in again for every file.
  std::vector<std::unique_ptr<FileCollector>> m_spare;
};

}  // namespace

void ExtractFromFilesWith(const std::vector<std::string>& paths, unsigned threads,
                          const std::function<std::unique_ptr<FileCollector>()>& make,
                          const std::function<void(std::size_t, FileCollector&)>& deliver,
                          ExtractControl* control, AddressRule rule, const FileReader* reader) {
  const std::size_t count = paths.size();
  if (count == 0) return;
  threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, count));
  if (threads <= 1) return ExtractInTurn(paths, make, deliver, control, rule, reader);
  ParallelExtract run(paths, threads, make, deliver, control, rule, reader);
  auto scan = [&run] { run.Scan(); };
  WorkerThreads pool;
  pool.Reserve(threads);
  for (unsigned t = 0; t < threads && pool.Start(scan); ++t) {
  }
  // Not one thread to scan on: this one scans and delivers in turn.
  if (pool.Count() == 0) return ExtractInTurn(paths, make, deliver, control, rule, reader);
  run.DeliverAll(pool);
}

}  // namespace zofrin
