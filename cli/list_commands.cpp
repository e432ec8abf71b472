// The commands that read and write list files: list, union, difference,
// intersection, split, add, remove and export.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "address/address_set.h"
#include "address/display_sort.h"
#include "address/export.h"
#include "address/file_io.h"
#include "address/list_file.h"
#include "address/list_ops.h"
#include "address/run_both.h"
#include "address/sorted_list.h"
#include "address/validity.h"
#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "resources/texts.h"

namespace zofrin::cli {
namespace {

// `pattern` with %1, %2, ... replaced by the arguments, in one pass.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9' &&
        static_cast<std::size_t>(pattern[i + 1] - '1') < arguments.size()) {
      out += arguments.begin()[pattern[i + 1] - '1'];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The name a path leads to once every symbolic link on its last part is
// followed, also to a file that is not there yet: two names of one future
// file then give the same folder and name.
std::string LinkedName(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
    target.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    path = target.front() == '/' || slash == std::string::npos ? target
                                                               : path.substr(0, slash + 1) + target;
  }
  return path;
}

// Whether the names `a` and `b` lead to one file: the same device and inode
// for a file that exists, the same folder and name for one that does not,
// links followed in both cases.
bool SameFile(std::string_view a, std::string_view b) {
  if (a == b) return true;
  struct stat first {
  }, second{};
  const std::string pathA = LinkedName(std::string(a)), pathB = LinkedName(std::string(b));
  const bool hasA = ::stat(pathA.c_str(), &first) == 0;
  const bool hasB = ::stat(pathB.c_str(), &second) == 0;
  if (hasA || hasB) {
    return hasA && hasB && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  auto folderAndName = [](const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::pair<std::string, std::string>(".", path);
    return std::pair<std::string, std::string>(slash == 0 ? "/" : path.substr(0, slash),
                                               path.substr(slash + 1));
  };
  const auto [folderA, nameA] = folderAndName(pathA);
  const auto [folderB, nameB] = folderAndName(pathB);
  return nameA == nameB && ::stat(folderA.c_str(), &first) == 0 &&
         ::stat(folderB.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Whether the file at `path` is the one `identity` describes.
bool SameFileAs(const std::string& path, const FileIdentity& identity) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == identity.dev &&
         static_cast<std::uint64_t>(st.st_ino) == identity.ino;
}

// Whether `out` names the same file as one of `inputs`.
bool IsAnInput(const std::string& out, const std::vector<std::string_view>& inputs) {
  struct stat st {};
  if (::stat(out.c_str(), &st) != 0) return false;
  FileIdentity identity;
  identity.dev = static_cast<std::uint64_t>(st.st_dev);
  identity.ino = static_cast<std::uint64_t>(st.st_ino);
  return std::any_of(inputs.begin(), inputs.end(), [&](std::string_view input) {
    return SameFileAs(std::string(input), identity);
  });
}

enum class IfMissing { kFail, kStartEmpty };

// Reads the list file at `path` into the empty `set`. A missing file is an
// empty list when `ifMissing` allows it. Reports a failure and answers false.
// Reads the list file at `path` into the empty `set` and holds it in
// `update` until it is written again, so that no other program of ours
// changes it meanwhile. A missing file is an empty list when `ifMissing`
// allows it. Reports a failure and answers false.
bool ReadListForChange(std::string_view path, AddressSet& set, ListFileUpdate& update, Cli& cli,
                       IfMissing ifMissing = IfMissing::kFail) {
  const ListFileError error =
      update.Read(std::string(path), set, ifMissing == IfMissing::kStartEmpty);
  cli.Recovered(error);
  if (error.Ok()) return true;
  cli.ListError(error);
  return false;
}

// Reads the list file at `path` into a pane, as the lists dialog's Load does.
bool LoadList(std::string_view path, ListPane& pane, Cli& cli) {
  const ListFileError error = LoadPane(pane, std::string(path));
  cli.Recovered(error);
  if (error.Ok()) return true;
  cli.ListError(error);
  return false;
}

void WriteList(std::string_view path, const AddressSet& set, Cli& cli) {
  const ListFileError error = WriteListFile(std::string(path), set);
  if (!error.Ok()) cli.ListError(error, /*writing=*/true);
}

void WriteList(ListFileUpdate& update, const AddressSet& set, Cli& cli) {
  const ListFileError error = update.Write(set);
  if (!error.Ok()) cli.ListError(error, /*writing=*/true);
}

// An operation gives the bytes of the list file it makes of List 1 and
// List 2.
using SetOperation = std::string (*)(const ListFileKeys&, const ListFileKeys&);

int RunSetOperation(const Command& command, const Args& args, Cli& cli, SetOperation operation) {
  const auto out = args.Values("-o");
  if (out.empty()) return CommandUsageError(command, "missing -o OUT");
  std::string bytes;
  // An output that is one of the lists read is held from its reading to
  // its replacement, so that no other program of ours changes it in
  // between; that list is read through the hold.
  FileUpdate held;
  const bool holding = IsAnInput(std::string(out[0]), args.operands);
  std::string heldBytes;
  std::array<bool, 2> fromHeld{};
  if (holding) {
    ListFileError error;
    error.path = std::string(out[0]);
    error.cause = held.Open(error.path, false, &heldBytes, &error.recovery);
    cli.Recovered(error);
    if (error.cause != FileErrorCause::kNone) {
      error.kind = ListFileError::Kind::kIo;
      cli.ListError(error, /*writing=*/true);
      return cli.Finish();
    }
    for (std::size_t i = 0; i < 2; ++i) {
      fromHeld[i] = SameFileAs(std::string(args.operands[i]), held.Identity());
    }
  }
  {
    // List 1 and List 2 go before the result is written, to keep the peak
    // memory down on large lists.
    std::array<std::string, 2> read;
    std::array<ListFileKeys, 2> keys;
    std::array<ListFileError, 2> errors;
    // Each list is read on its own core; failures are told in the order of
    // the lists.
    auto load = [&](std::size_t i) {
      ListFileError& error = errors[i];
      error.path = std::string(args.operands[i]);
      try {
        if (!fromHeld[i]) error = ReadListFileBytes(error.path, read[i]);
        if (error.Ok()) error.kind = keys[i].Read(fromHeld[i] ? heldBytes : read[i]);
      } catch (const std::bad_alloc&) {
        error.kind = ListFileError::Kind::kOutOfMemory;
      } catch (const std::length_error&) {
        error.kind = ListFileError::Kind::kOutOfMemory;
      }
    };
    RunBoth([&] { load(0); }, [&] { load(1); });
    for (const ListFileError& error : errors) cli.Recovered(error);
    for (const ListFileError& error : errors) {
      if (!error.Ok()) cli.ListError(error);
    }
    if (!errors[0].Ok() || !errors[1].Ok()) return cli.Finish();
    bytes = operation(keys[0], keys[1]);
  }
  std::string().swap(heldBytes);
  ListFileError error;
  error.path = std::string(out[0]);
  error.cause = holding ? held.Save(bytes) : SaveFileBytes(error.path, bytes);
  if (error.cause != FileErrorCause::kNone) {
    error.kind = ListFileError::Kind::kIo;
    cli.ListError(error, /*writing=*/true);
  }
  return cli.Finish();
}

// list --sorted: the keys of the list file in `bytes`, each once, in display
// order. Keys are the same when their bytes are equal up to the first zero
// byte, as in the set. Without zero bytes that is when all their bytes are
// equal, and such keys stand together once sorted, so no set is needed: the
// keys are sorted as the sorted list sorts its items, on the texts where
// they stand (the file's bytes, with the converted keys moved in after
// them), and a key equal to the one before it is passed over. Keys that
// hold a zero byte are first picked out by a set, which keeps the first of
// the keys that are the same.
int RunListSorted(std::string& bytes, ListFileError& error, Cli& cli) {
  using sorted_detail::Item;
  std::vector<Item> items;
  std::deque<std::string> converted;
  std::uint64_t convertedAt = bytes.size();
  bool zeroBytes = false;
  // A file of no bytes at all is an empty list.
  if (!bytes.empty()) {
    items.reserve(AnnouncedCount(bytes, 8));
    error.kind = ParseListBytes(bytes, [&](std::string_view key, std::string_view) {
      std::uint64_t offset = convertedAt;
      if (key.empty()) {
        offset = 0;
      } else if (LiesIn(bytes, key) && key.size() < TextRef::kLongLength) {
        offset = static_cast<std::uint64_t>(key.data() - bytes.data());
      } else {
        // Moved in after the file's bytes as a store keeps it: a long key
        // behind its length.
        convertedAt += TextRef::Footprint(key.size());
        converted.emplace_back(key);
      }
      if (key.find('\0') != std::string_view::npos) zeroBytes = true;
      items.push_back({FoldedKey(key), TextRef::At(0, offset, key.size())});
    });
  }
  if (!error.Ok()) {
    cli.ListError(error);
    return cli.Finish();
  }
  bytes.reserve(convertedAt);
  for (; !converted.empty(); converted.pop_front()) AppendStoredText(bytes, converted.front());
  const auto textOf = [&](const Item& item) {
    TextBase base;
    base.base[0] = bytes.data();
    return base.View(item.text);
  };
  if (zeroBytes) {
    AddressSet seen;
    seen.Reserve(items.size(), 0);
    std::size_t kept = 0;
    for (const Item& item : items) {
      if (seen.Store(textOf(item), {})) items[kept++] = item;
    }
    items.resize(kept);
  }
  SortDisplayOrder(items, bytes.data());
  Output& out = cli.Out();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && textOf(items[i]) == textOf(items[i - 1])) continue;
    out.ShownLine(textOf(items[i]));
  }
  return cli.Finish();
}

}  // namespace

int RunList(const Command&, const Args& args, Cli& cli) {
  std::string bytes;
  ListFileError error = ReadListFileBytes(std::string(args.operands[0]), bytes);
  cli.Recovered(error);
  if (!error.Ok()) {
    cli.ListError(error);
    return cli.Finish();
  }
  if (args.Has("--sorted") && !args.Has("--count")) return RunListSorted(bytes, error, cli);
  // The keys as they first stand in the file; the set decides which keys
  // are the same, exactly as reading the file into a set does. A key is a
  // view into the file's bytes, unless it was a wide string and had to be
  // converted.
  AddressSet seen;
  std::vector<std::string_view> keys;
  std::deque<std::string> converted;
  // A file of no bytes at all is an empty list.
  if (!bytes.empty()) {
    seen.Reserve(AnnouncedCount(bytes, 8), bytes.size());
    error.kind = ParseListBytes(bytes, [&](std::string_view key, std::string_view) {
      if (!seen.Store(key, {})) return;
      if (!LiesIn(bytes, key)) key = converted.emplace_back(key);
      keys.push_back(key);
    });
  }
  if (!error.Ok()) {
    cli.ListError(error);
    return cli.Finish();
  }
  Output& out = cli.Out();
  if (args.Has("--count")) {
    out.Line(std::to_string(keys.size()));
  } else {
    for (const std::string_view key : keys) out.ShownLine(key);
  }
  return cli.Finish();
}

int RunUnion(const Command& command, const Args& args, Cli& cli) {
  return RunSetOperation(command, args, cli, UnionListBytes);
}

int RunDifference(const Command& command, const Args& args, Cli& cli) {
  return RunSetOperation(command, args, cli, DifferenceListBytes);
}

int RunIntersection(const Command& command, const Args& args, Cli& cli) {
  return RunSetOperation(command, args, cli, IntersectionListBytes);
}

int RunSplit(const Command& command, const Args& args, Cli& cli) {
  const auto out = args.Values("-o");
  if (out.empty()) return CommandUsageError(command, "missing -o ABOVE BELOW");
  // Both halves written to one file would lose one of them.
  if (out.size() > 1 && SameFile(out[0], out[1])) {
    return CommandUsageError(command, cli_texts::kOutputNamedTwice);
  }
  const std::string_view path = args.operands[0];
  const std::string_view address = args.operands[1];
  ListPane source;
  if (!LoadList(path, source, cli)) return cli.Finish();
  const std::size_t index = source.list.FindByteExact(address);
  if (index == SortedAddressList::npos) {
    cli.Error(Fill(cli_texts::kNotInList, {path, address}));
    return cli.Finish();
  }
  source.list.SetSel(true, index);
  ListPane above;
  ListPane below;
  Split(source, above, below);
  WriteList(out[0], above.set, cli);
  WriteList(out[1], below.set, cli);
  return cli.Finish();
}

int RunAdd(const Command&, const Args& args, Cli& cli) {
  const std::string_view path = args.operands[0];
  const bool force = args.Has("--force");
  const AddressRule rule = RuleOf(args);
  AddressSet set;
  ListFileUpdate update;
  if (!ReadListForChange(path, set, update, cli, IfMissing::kStartEmpty)) return cli.Finish();
  bool added = false;
  for (std::size_t i = 1; i < args.operands.size(); ++i) {
    const std::string_view address = args.operands[i];
    // The Add command does nothing with an empty text, whatever it is told.
    if (address.empty() || (!force && !IsValidAddress(address, rule))) {
      cli.Error(std::string(address) + ": " + texts::kInvalidAddressNotice);
      continue;
    }
    // Stored again, a present address keeps its place with an empty value.
    set.Store(address, {});
    added = true;
  }
  if (added) WriteList(update, set, cli);
  return cli.Finish();
}

int RunRemove(const Command&, const Args& args, Cli& cli) {
  const std::string_view path = args.operands[0];
  AddressSet set;
  ListFileUpdate update;
  if (!ReadListForChange(path, set, update, cli)) return cli.Finish();
  bool removed = false;
  for (std::size_t i = 1; i < args.operands.size(); ++i) {
    removed = set.Remove(args.operands[i]) || removed;
  }
  // Rewriting an unchanged list would still reorder keys that share a
  // bucket, so it is left alone.
  if (removed) WriteList(update, set, cli);
  return cli.Finish();
}

int RunExport(const Command& command, const Args& args, Cli& cli) {
  const bool commas = args.Has("--commas");
  const auto sizeValues = args.Values("--group-size");
  const auto groupValues = args.Values("--group");
  if (sizeValues.empty() != groupValues.empty()) {
    return CommandUsageError(command, "--group-size and --group go together");
  }
  long groupSize = 0;
  long group = 0;
  const bool grouped = !sizeValues.empty();
  if (grouped) {
    if (!ParseCount(sizeValues[0], groupSize) || groupSize < 1 || groupSize > 32767) {
      return CommandUsageError(command, "--group-size needs a whole number from 1 to 32767");
    }
    if (!ParseCount(groupValues[0], group) || group < 1) {
      return CommandUsageError(command, "--group needs a whole number from 1 up");
    }
  }
  const std::string_view path = args.operands[0];
  ListPane pane;
  if (!LoadList(path, pane, cli)) return cli.Finish();
  const SortedAddressList& list = pane.list;
  std::size_t first = 0;
  std::size_t end = list.Count();
  if (grouped) {
    first = static_cast<std::size_t>(group - 1) * static_cast<std::size_t>(groupSize);
    if (first >= list.Count()) {
      cli.Error(Fill(cli_texts::kGroupBeyondList, {path, groupValues[0]}));
      return cli.Finish();
    }
    end = std::min(end, first + static_cast<std::size_t>(groupSize));
  }
  // Exactly the text the copy commands put on the Clipboard.
  if (end <= first) return cli.Finish();
  if (cli.Out().ToTerminal()) {
    for (std::size_t i = first; i < end; ++i)
      cli.Out().ShownLine(list.Text(i), commas ? ",\r\n" : "\r\n");
  } else {
    cli.Out().Put(RangeText(list, first, end - 1, commas));
  }
  return cli.Finish();
}

}  // namespace zofrin::cli
