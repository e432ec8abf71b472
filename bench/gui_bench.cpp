// The desktop program at scale, on the offscreen platform: starting with a
// list of 1,000,000 addresses, opening, selecting, deleting, cropping,
// copying all and saving it; extraction from the Clipboard and Transfer into
// it; the lists dialog's operations on two
// lists of 1,000,000; and the extraction dialog over a folder of files,
// against zofrin-cli extract over the same files.
//
// Usage: gui_bench ZOFRIN_CLI [--count N] [--x11] [--clipboard | --memory]
//                  [CORPUS_FOLDER [--extraction-only]]
//        gui_bench --open LIST_FILE TEXT_FILE
//        gui_bench --pane LIST_FILE
//   --count N  lists of N addresses instead of 1,000,000 (--count 10000000
//              for the large table)
//   --x11      on the X server DISPLAY names instead of offscreen; the
//              Clipboard's text comes from xclip, and the time its transfer
//              takes alone is shown
//   --clipboard  only Extract from Clipboard into an empty list, a few
//              times, each run taken in turn with sort -u of the same text
//   --memory   only the memory figures: starting with a list named, then the
//              lists dialog's three lists (Load, Load, "+") with an empty
//              main list, and the main list opened beside them
//   --open     only opens the list file, against sort -u of the same
//              addresses as text (one per line): medians of a few runs, each
//              taken in turn with sort -u, and the peak memory of both (sort
//              -u's through /usr/bin/time)
//   --pane     opens the list file and times the main list's pane: opening,
//              paging down through it and dragging its scroll bar, each
//              page drawn, type-ahead, and what a screen reader does first:
//              its count and its first 50 items' names through QAccessible.
//              Its peer is the same run of another build.
// Each figure is printed with its peer, measured in the same run: `sort -u`
// over the same addresses as text for the list operations, zofrin-cli for the
// extraction dialog.
#include <malloc.h>
#include <sys/resource.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "address/list_file.h"
#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "bench/address_gen.h"
#include "dialogs/extract_dlg.h"
#include "dialogs/lists_dlg.h"
#include "framework/clipboard.h"
#include "framework/document_controller.h"
#include "framework/file_dialogs.h"
#include "framework/list_pane.h"
#include "framework/message_box.h"

using namespace zofrin;

namespace {

// The longest the interface thread went without running its event loop
// during the last Seconds(): a timer asks to fire every millisecond, and
// the widest gap between its firings (and the ends of the run) is the
// stall. Work that holds the thread shows as one stall as long as itself.
double g_stall = 0;
// The peak memory of the last Seconds(), from the kernel's peak that is set
// back to the present size before the run.
double g_peakMiB = 0;

// The memory in use when the last Seconds() started.
double g_startMiB = 0;

double StatusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) {
      return std::strtod(line.c_str() + length, nullptr) / 1024.0;
    }
  }
  return 0;
}

double PeakSinceResetMiB() { return StatusMiB("VmHWM:"); }
double RssMiB() { return StatusMiB("VmRSS:"); }

double Seconds(const std::function<void()>& work) {
  std::ofstream("/proc/self/clear_refs") << "5";
  g_startMiB = RssMiB();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  g_stall = 0;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    g_stall = std::max(g_stall, std::chrono::duration<double>(now - last).count());
    last = now;
  });
  tick.start();
  work();
  QApplication::processEvents();
  tick.stop();
  const auto end = Clock::now();
  g_stall = std::max(g_stall, std::chrono::duration<double>(end - last).count());
  g_peakMiB = PeakSinceResetMiB();
  return std::chrono::duration<double>(end - start).count();
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double Shell(const std::string& command) {
  return Seconds([&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  });
}

// One line of the table: the operation's time, the longest stall of the
// interface thread in it and the peak memory while it ran, beside the peer.
void Row(const std::string& what, double seconds, double peer, const char* peerName) {
  std::printf("%-44s %8.3f s  stall %6.3f s  peak %6.0f MiB   %5.2fx %s (%.3f s)\n", what.c_str(),
              seconds, g_stall, g_peakMiB, seconds / peer, peerName, peer);
  std::fflush(stdout);
}

// sort -u over the same addresses as text: its time and its peak memory
// (from time(1): a child's own figure would count what it shared with this
// program before it started sort).
struct Peer {
  double seconds = 0;
  double peakMiB = 0;
};

Peer SortPeer(const std::string& folder, const std::string& files) {
  Peer peer;
  peer.seconds = Shell("LC_ALL=C sort -u '" + files + "' > /dev/null");
  const std::string peak = folder + "/sort-peak";
  Shell("/usr/bin/time -f %M -o '" + peak + "' env LC_ALL=C sort -u '" + files + "' > /dev/null");
  std::ifstream in(peak);
  double kib = 0;
  in >> kib;
  peer.peakMiB = kib / 1024;
  return peer;
}

double FileMiB(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<double>(in.tellg()) / 1048576.0;
}

// A row against sort -u: the time, the longest stall, the peak memory and
// how much it rose over what was in use before, each beside sort -u's.
void Row(const std::string& what, double seconds, const Peer& peer) {
  std::printf("%-40s %7.3f s %5.2fx  stall %6.3f s  peak %5.0f MiB (+%5.0f) %5.2fx\n", what.c_str(),
              seconds, seconds / peer.seconds, g_stall, g_peakMiB, g_peakMiB - g_startMiB,
              (g_peakMiB - g_startMiB) / peer.peakMiB);
  std::fflush(stdout);
}

// "1M" for 1,000,000, "10M", or the plain number.
std::string SizeName(std::size_t count) {
  return count % 1000000 == 0 ? std::to_string(count / 1000000) + "M" : std::to_string(count);
}

void WriteLines(const std::string& path, const bench::PackedTexts& texts) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < texts.Size(); ++i) out << texts[i] << '\n';
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Extract in the dialog, from pressing the button to the list shown, against
// zofrin-cli extract over the same files; medians of several runs taken in
// turn, so that both meet the machine in the same state.
void BenchExtraction(const std::string& cli, const QString& folder, CMainFrame& frame) {
  const QDir corpus(folder);
  QStringList files;
  std::string arguments;
  std::uint64_t bytes = 0;
  for (const QFileInfo& info : corpus.entryInfoList(QDir::Files, QDir::Name)) {
    files << info.absoluteFilePath();
    arguments += " '" + info.absoluteFilePath().toStdString() + "'";
    bytes += info.size();
  }
  CExtractDlg extract(&frame);
  extract.AddFiles(files);
  std::vector<double> peer, dialog;
  for (int run = 0; run < 11; ++run) {
    peer.push_back(Shell(cli + " extract" + arguments + " > /dev/null"));
    extract.OnRemoveAllAddresses();
    dialog.push_back(Seconds([&] { extract.OnExtract(); }));
  }
  std::printf("\nextraction over %d files, %.0f MiB, %zu addresses listed (medians of %zu runs)\n",
              static_cast<int>(files.size()), bytes / 1048576.0, extract.m_listAddresses.Count(),
              dialog.size());
  Row("extraction dialog: Extract to the list shown", Median(dialog), Median(peer),
      "zofrin-cli extract");
}

// The main list's pane over a list file: see --pane above.
void BenchPane(const QString& path) {
  CZofrinDoc document;
  CMainFrame frame(&document);
  frame.show();
  DocumentController* controller = frame.Controller();
  std::vector<double> open;
  for (int run = 0; run < 3; ++run) {
    controller->OnFileNew();
    open.push_back(Seconds([&] { controller->OpenDocumentFile(path, false); }));
  }
  CListPane* pane = frame.View()->ListPane();
  pane->setFocus();
  const std::size_t count = frame.View()->List().Count();
  std::printf("pane over %zu addresses\n", count);
  std::printf("%-44s %10.6f s\n", "open (median of 3)", Median(open));
  constexpr int kPages = 2000;
  const double pages = Seconds([&] {
    for (int i = 0; i < kPages; ++i) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
      QApplication::sendEvent(pane, &key);
      pane->viewport()->repaint();
    }
  });
  std::printf("%-44s %10.6f s\n", "2000 x Page Down, each page drawn", pages);
  QScrollBar* bar = pane->verticalScrollBar();
  const double drag = Seconds([&] {
    for (int i = 0; i <= kPages; ++i) {
      bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / kPages));
      pane->viewport()->repaint();
    }
  });
  std::printf("%-44s %10.6f s\n", "scroll bar top to bottom, 2001 pages drawn", drag);
  const double typed = Seconds([&] {
    for (const char* letters : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                    QString::fromLatin1(letters));
      QApplication::sendEvent(pane, &key);
    }
  });
  std::printf("%-44s %10.6f s\n", "8 letters typed", typed);
  int children = 0, named = 0;
  const double read = Seconds([&] {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane);
    children = list->childCount();
    for (int i = 0; i < 50 && i < children; ++i) {
      QAccessibleInterface* item = list->child(i);
      if (item && !item->text(QAccessible::Name).isEmpty()) ++named;
    }
  });
  std::printf("%-44s %10.6f s   (%d children, %d of the first 50 named)\n",
              "QAccessible: count and first 50 names", read, children, named);
}

// Extract from Clipboard of the text in `path` into an empty list. On X11
// another program owns the Clipboard, as when text was copied there, and
// its transfer to this program is part of the work; the transfer alone is
// shown as well.
void BenchClipboard(bool x11, const std::string& path, const Peer& peer, const std::string& n,
                    DocumentController& controller, CZofrinView& view) {
  controller.OnFileNew();
  if (x11) {
    const std::string owner = "xclip -selection clipboard -i '" + path + "'";
    if (std::system(owner.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", owner.c_str());
    QApplication::processEvents();
    // The transfer and conversion alone, on this thread: the rest of
    // Extract from Clipboard is the scan and the merge.
    std::size_t bytes = 0;
    Row("  its text handed over alone, from xclip", Seconds([&] {
          const std::optional<ClipboardText> text = ClipboardText::Take();
          bytes = text ? text->Read([] {}).size() : 0;
        }),
        peer);
    std::printf("%-40s %8.0f MiB\n", "  text read", bytes / 1048576.0);
    // Qt's own way, on the interface thread, for comparison.
    Row("  the same through QClipboard", Seconds([&] {
          bytes = static_cast<std::size_t>(QApplication::clipboard()->text().size());
        }),
        peer);
  } else {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PutClipboardText(text);
  }
  Row("Extract from Clipboard, " + n + " new", Seconds([&] { view.OnExtractFromClipboard(); }),
      peer);
  // Taking the Clipboard back ends the xclip that held it.
  PutClipboardText(std::string());
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  // --x11 runs on the X server DISPLAY names, the Clipboard's text then
  // coming from another program (xclip), as it does for a user.
  bool x11 = false;
  for (int i = 1; i < argc; ++i) x11 = x11 || std::strcmp(argv[i], "--x11") == 0;
  qputenv("QT_QPA_PLATFORM", x11 ? "xcb" : "offscreen");
  qputenv("ZOFRIN_NO_REGISTER", "1");
  QApplication application(argc, argv);
  QString corpusFolder;
  bool extractionOnly = false;
  bool clipboardOnly = false;
  bool memoryOnly = false;
  std::string openList, openText, paneList;
  std::size_t count = 1000000;
  std::string cli;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--x11") {
      continue;
    } else if (argument == "--clipboard") {
      clipboardOnly = true;
    } else if (argument == "--memory") {
      memoryOnly = true;
    } else if (argument == "--extraction-only") {
      extractionOnly = true;
    } else if (argument == "--pane" && i + 1 < argc) {
      paneList = argv[++i];
    } else if (argument == "--open" && i + 2 < argc) {
      openList = argv[++i];
      openText = argv[++i];
    } else if (argument == "--count" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (std::from_chars(value.data(), value.data() + value.size(), count).ec != std::errc() ||
          count < 100) {
        std::fprintf(stderr, "gui_bench: --count wants a number of at least 100\n");
        return 2;
      }
    } else if (cli.empty()) {
      cli = argument;
    } else {
      corpusFolder = QString::fromLocal8Bit(argv[i]);
    }
  }
  MessageBoxes::SetScripted(true);
  FileDialogs::SetScripted(true);
  QTemporaryDir dir;
  if (!paneList.empty()) {
    BenchPane(QString::fromStdString(paneList));
    return 0;
  }
  if (!openList.empty()) {
    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.show();
    DocumentController* controller = frame.Controller();
    const QString path = QString::fromStdString(openList);
    std::vector<double> peer, open;
    for (int run = 0; run < 3; ++run) {
      peer.push_back(Shell("LC_ALL=C sort -u '" + openText + "' > /dev/null"));
      controller->OnFileNew();
      open.push_back(Seconds([&] { controller->OpenDocumentFile(path, false); }));
    }
    std::printf("opening %s, %zu addresses (medians of %zu runs, each with sort -u)\n",
                openList.c_str(), frame.View()->List().Count(), open.size());
    Row("open the list (to the list shown)", Median(open), Median(peer), "sort -u");
    // sort -u's peak memory from time(1): a child's own figure would count
    // what it shared with this program before it started sort.
    const QString peerMemory = dir.filePath("sort-peak");
    Shell("/usr/bin/time -f %M -o '" + peerMemory.toStdString() + "' env LC_ALL=C sort -u '" +
          openText + "' > /dev/null");
    std::ifstream memory(peerMemory.toStdString());
    double peerKiB = 0;
    memory >> peerKiB;
    std::printf("%-44s %8.0f MiB   %5.2fx sort -u's (%.0f MiB)\n", "  peak memory", PeakMiB(),
                PeakMiB() / (peerKiB / 1024), peerKiB / 1024);
    return 0;
  }
  if (cli.empty() || (extractionOnly && corpusFolder.isEmpty())) {
    std::fprintf(stderr,
                 "usage: gui_bench ZOFRIN_CLI [--count N] [--x11] [--clipboard | --memory]\n"
                 "                 [CORPUS_FOLDER [--extraction-only]]\n"
                 "       gui_bench --open LIST_FILE TEXT_FILE\n");
    return 2;
  }
  if (extractionOnly) {
    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.show();
    BenchExtraction(cli, corpusFolder, frame);
    return 0;
  }
  const std::string folder = dir.path().toStdString();

  const std::string n = SizeName(count);
  const std::string list1 = folder + "/first.lse", list2 = folder + "/second.lse";
  const std::string text1 = folder + "/first.txt", text2 = folder + "/second.txt";
  const std::string freshText = folder + "/fresh.txt";
  {
    // Made, written and dropped before anything is measured: the figures
    // show what the program holds, not the lists the bench made.
    const bench::ListPair pair = bench::MakeListPair(count);
    AddressSet first, second;
    for (std::size_t i = 0; i < count; ++i) first.Store(pair.first[i]);
    for (std::size_t i = 0; i < pair.second.Size(); ++i) second.Store(pair.second[i]);
    WriteListFile(list1, first);
    WriteListFile(list2, second);
    WriteLines(text1, pair.first);
    WriteLines(text2, pair.second);
    WriteLines(freshText, pair.fresh);
  }
  malloc_trim(0);
  if (clipboardOnly) {
    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.show();
    for (int run = 0; run < 3; ++run) {
      const Peer sortFresh = SortPeer(folder, freshText);
      std::printf("sort -u of the Clipboard's text (%.0f MiB): %.3f s, %.0f MiB\n",
                  FileMiB(freshText), sortFresh.seconds, sortFresh.peakMiB);
      BenchClipboard(x11, freshText, sortFresh, n, *frame.Controller(), *frame.View());
    }
    return 0;
  }
  const Peer sortOne = SortPeer(folder, text1);
  const Peer sortTwo = SortPeer(folder, text1 + "' '" + text2);
  const Peer sortFresh = SortPeer(folder, freshText);
  std::printf(
      "peers: LC_ALL=C sort -u of %s: %.3f s, %.0f MiB; of %s + %s: %.3f s, %.0f MiB;\n"
      "       of the Clipboard's text (%.0f MiB): %.3f s, %.0f MiB\n\n",
      n.c_str(), sortOne.seconds, sortOne.peakMiB, n.c_str(), n.c_str(), sortTwo.seconds,
      sortTwo.peakMiB, FileMiB(freshText), sortFresh.seconds, sortFresh.peakMiB);

  CZofrinDoc document;
  CMainFrame frame(&document);
  CZofrinView* view = frame.View();
  DocumentController* controller = frame.Controller();
  const QString path1 = QString::fromStdString(list1);
  const QString path2 = QString::fromStdString(list2);
  const QString saved = QString::fromStdString(folder + "/saved.lse");
  // Half the list selected, from its start.
  const auto selectHalf = [&] { view->Model().SetSelRange(true, 0, view->List().Count() / 2); };

  Row("start with a list of " + n + " named", Seconds([&] {
        controller->OnFileNew();
        frame.show();
        frame.FitToView();
        controller->OpenDocumentFile(path1, false);
      }),
      sortOne);
  controller->OpenDocumentFile(path2, false);
  FileDialogs::QueueAnswer({path1});
  Row("File Open, " + n, Seconds([&] { controller->OnFileOpen(); }), sortOne);
  std::printf("%-40s %8.0f MiB\n", "  memory with the list open", RssMiB());
  if (memoryOnly) {
    controller->OnFileNew();
    malloc_trim(0);
    CListsDlg lists(&frame);
    lists.show();
    Row("lists: Load, Load, + of " + n + " and " + n, Seconds([&] {
          lists.LoadInto(1, path1);
          lists.LoadInto(2, path2);
          lists.OnUnion();
        }),
        sortTwo);
    std::printf("%-40s %8.0f MiB\n", "  memory with three lists", RssMiB());
    Row("then File Open, " + n, Seconds([&] { controller->OpenDocumentFile(path1, false); }),
        sortOne);
    std::printf("%-40s %8.0f MiB, peak %.0f MiB\n", "  memory with three lists and the list",
                RssMiB(), PeakMiB());
    return 0;
  }
  Row("Select all", Seconds([&] { view->OnSelectAll(); }), sortOne);
  Row("Invert selection", Seconds([&] { view->OnInvertSelection(); }), sortOne);
  selectHalf();
  Row("Delete of half the list, selected", Seconds([&] { view->OnDelete(); }), sortOne);
  selectHalf();
  Row("Crop to half the list, selected", Seconds([&] { view->OnCrop(); }), sortOne);

  // The same path again would only bring its window forward.
  controller->OpenDocumentFile(path2, false);
  controller->OpenDocumentFile(path1, false);
  view->OnSelectAll();
  {
    const double before = RssMiB();
    Row("copy all to the Clipboard, commas", Seconds([&] { view->OnCopySelectedCommas(); }),
        sortOne);
    std::printf("%-40s %8.0f MiB more than before\n", "  held after copying", RssMiB() - before);
  }
  FileDialogs::QueueAnswer({saved});
  Row("Save As, " + n, Seconds([&] { controller->OnFileSaveAs(); }), sortOne);
  Row("Save over it, " + n, Seconds([&] { controller->OnFileSave(); }), sortOne);

  BenchClipboard(x11, freshText, sortFresh, n, *controller, *view);

  controller->OpenDocumentFile(path1, false);
  {
    std::ifstream in(freshText, std::ios::binary);
    StringArray fresh;
    for (std::string line; std::getline(in, line);) fresh.Add(line);
    Row("Transfer " + n + " into " + n, Seconds([&] { view->TransferIn(std::move(fresh)); }),
        sortTwo);
  }

  {
    CListsDlg lists(&frame);
    lists.show();
    Row("lists: Load " + n + " into List 1", Seconds([&] { lists.LoadInto(1, path1); }), sortOne);
    Row("lists: Load " + n + " into List 2", Seconds([&] { lists.LoadInto(2, path2); }), sortOne);
    Row("lists: + of " + n + " and " + n, Seconds([&] { lists.OnUnion(); }), sortTwo);
    Row("lists: - of " + n + " and " + n, Seconds([&] { lists.OnDifference(); }), sortTwo);
    Row("lists: * of " + n + " and " + n, Seconds([&] { lists.OnIntersection(); }), sortTwo);
    lists.Model(1).SetSel(true, lists.Model(1).List().Count() / 2);
    Row("lists: / of " + n + " in the middle", Seconds([&] { lists.OnSplit(); }), sortOne);
    Row("lists: List2>>List3 (" + SizeName(count / 2) + ")", Seconds([&] { lists.OnShift2To3(); }),
        sortOne);
    lists.OnUnion();
    std::printf("%-40s %8.0f MiB\n", "  memory with three lists", RssMiB());
    controller->OpenDocumentFile(path2, false);
    controller->OpenDocumentFile(path1, false);
    Row("lists: Transfer of List 3 into " + n, Seconds([&] {
          lists.accept();
          view->TransferIn(std::move(lists.m_arrTransfer));
        }),
        sortTwo);
  }

  if (!corpusFolder.isEmpty()) BenchExtraction(cli, corpusFolder, frame);
  return 0;
}
