// Every text of the program that a user reads, in one place.
// Texts are bytes in the program's code page (Windows-1252); "%1" and "%2"
// are filled in by the caller.
#pragma once

namespace zofrin::texts {

inline constexpr char kAppName[] = "Zofrin";

// List-file failures.
inline constexpr char kUnexpectedFileFormat[] = "Unexpected file format.";
inline constexpr char kFailedToOpenDocument[] = "Failed to open document.";
inline constexpr char kFailedToSaveDocument[] = "Failed to save document.";
// Opening a list whose last save was cut short (the program was stopped or
// the power failed while the list was rewritten).
inline constexpr char kInterruptedSaveFinished[] =
    "The last save of %1 was interrupted.\nThe save has been completed.";
// %1 is the list's name. This text and kInterruptedSaveFinished are the two ends of one
// interrupted save: the old contents were put back, or the new ones were completed.
inline constexpr char kInterruptedSaveUndone[] =
    "The last save of %1 was interrupted.\nThe list has been restored as it was before that save.";
// Takes two fills: %1 the list, %2 the file that holds the list's contents from before the
// interrupted save. The \n breaks the message after its first sentence.
inline constexpr char kInterruptedSaveKept[] =
    "The last save of %1 was interrupted, and the list was changed after that.\nThe list has "
    "been left as it is. Its contents from before that save were kept in %2.";
// Saving over a list that another program changed since it was opened.
inline constexpr char kChangedOnDisk[] =
    "%1 was changed by another program since it was opened.\nSave over it?";

// File error texts by cause.
inline constexpr char kFileErrorNone[] = "No error occurred.";
// Every text from here to kFileErrorEndOfFile names the file through %1. The CLI prints the filled
// text after "zofrin-cli: ", and its tests compare those bytes exactly, so rewording a text here
// changes what those tests expect.
inline constexpr char kFileErrorGeneric[] = "An unknown error occurred while accessing %1.";
// The CLI tests expect exactly "<path> was not found." for a missing input file or list.
inline constexpr char kFileErrorNotFound[] = "%1 was not found.";
inline constexpr char kFileErrorBadPath[] = "%1 contains an invalid path.";
inline constexpr char kFileErrorTooManyOpen[] =
    "%1 could not be opened because there are too many open files.";
// The CLI also reports this for a folder named where a list or an input is wanted, and for a list
// it may not write, such as one with only owner_read permission.
inline constexpr char kFileErrorAccessDenied[] = "Access to %1 was denied.";
// The CLI reports this for a FIFO, a socket or an endless device such as /dev/zero, each named
// where a regular file is wanted.
inline constexpr char kFileErrorInvalidFile[] = "An invalid file handle was associated with %1.";
inline constexpr char kFileErrorRemoveCurrentDir[] =
    "%1 could not be removed because it is the current directory.";
inline constexpr char kFileErrorDirectoryFull[] =
    "%1 could not be created because the directory is full.";
inline constexpr char kFileErrorBadSeek[] = "Seek failed on %1";
inline constexpr char kFileErrorHardIo[] = "A hardware I/O error was reported while accessing %1.";
inline constexpr char kFileErrorSharingViolation[] =
    "A sharing violation occurred while accessing %1.";
inline constexpr char kFileErrorLockViolation[] =
    "A locking violation occurred while accessing %1.";
// %1 can be the words "standard output": the CLI test that sends output to /dev/full expects "Disk
// full while accessing standard output.".
inline constexpr char kFileErrorDiskFull[] = "Disk full while accessing %1.";
inline constexpr char kFileErrorEndOfFile[] = "An attempt was made to access %1 past its end.";
// Files whose format the extraction reads, when reading them fails.
inline constexpr char kFileErrorDamaged[] = "%1 is damaged and could not be read to its end.";
// %1 may name a member inside an archive in the "outer: member" form that MemberName builds, so
// the message reads, for example, "encrypted.zip: secret.txt is encrypted and could not be read.".
inline constexpr char kFileErrorEncrypted[] = "%1 is encrypted and could not be read.";
// The figure 1 GB is part of the wording, not a fill. It stays as written whatever expansion bound
// ReaderLimits holds.
inline constexpr char kFileErrorTooLarge[] =
    "%1 expands to more than 1 GB; the rest of the file was not read.";
inline constexpr char kFileErrorTooDeep[] = "%1 lies inside too many archives and was not read.";
inline constexpr char kFileErrorTooSlow[] =
    "%1 took too long to read; the rest of it was not read.";
// The same sentence as the first line of kChangedOnDisk, but without its question, so it can be
// shown as a plain file error.
inline constexpr char kFileErrorChanged[] =
    "%1 was changed by another program since it was opened.";

// Count lines.
inline constexpr char kAddressCountPrefix[] = "Number of addresses: ";
// Like kAddressCountPrefix, it ends in a space so that the count written after it is set apart.
inline constexpr char kFileCountPrefix[] = "Number of files: ";

// Address commands.
inline constexpr char kAddCaption[] = "Add new Email adress";
inline constexpr char kModifyCaption[] = "Modify Email address";
inline constexpr char kFindCaption[] = "Find Email address";
inline constexpr char kEnterAddress[] = "Enter Email address:";
inline constexpr char kGroupSizeCaption[] = "Size of address group";
// The range 1 to 32767 matches the CLI's export. Its tests accept a group size of 32767 and refuse
// 0, -2 and 32768 as usage errors.
inline constexpr char kGroupSizePrompt[] =
    "Set the maximum size of address group to copy into the Clipboard (from 1 to 32767)";
// A question split into two lines at the \n. kInvalidAddressNotice below is the same statement
// without the question.
inline constexpr char kInvalidAddressConfirm[] =
    "This address is not a valid Email address!\nAre you sure to add it into the list?";
// The CLI prints this after "zofrin-cli: <address>: " for each address that add refuses, an empty
// address included, which gives "zofrin-cli: : This address…".
inline constexpr char kInvalidAddressNotice[] = "This address is not a valid Email address!";
inline constexpr char kSelectOneAddress[] = "You must select exactly only one Email address!";
// The \n breaks the message at a fixed place inside the sentence.
inline constexpr char kGroupStart[] = "Select initial address to \nbegin the address group copy!";
inline constexpr char kGroupExhausted[] =
    "The last portion of addresses was copied.\nThe address list is exhausted!";
// Shown when the selection is not exactly one item. kSplitTip describes the split made at that one
// item.
inline constexpr char kSplitNeedsOneItem[] =
    "You must select exectly only \none item for list spliting!";

// Application frame and document life cycle.
inline constexpr char kReady[] = "Ready";
inline constexpr char kUntitled[] = "Untitled";
inline constexpr char kTitleSeparator[] = " - ";
inline constexpr char kSaveChanges[] = "Save changes to %1?";
inline constexpr char kFailedToCreateDocument[] = "Failed to create empty document.";
inline constexpr char kOpenTitle[] = "Open";
inline constexpr char kSaveAsTitle[] = "Save As";
inline constexpr char kListFilter[] = "Email Files (*.lse)";
inline constexpr char kAllFilesFilter[] = "All Files (*.*)";
inline constexpr char kDefaultExtension[] = ".LSE";
// The same words as commands::kRecentFilePlaceholder. That is a separate constant in another
// namespace, so changing one leaves the other as it was.
inline constexpr char kRecentFilePlaceholder[] = "Recent File";
inline constexpr char kAboutCaption[] = "About Zofrin";
inline constexpr char kAboutVersion[] = "Zofrin Version 1.0";
inline constexpr char kOk[] = "OK";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kInternalError[] = "Internal application error.";
inline constexpr char kCommandFailed[] = "Command failed.";
inline constexpr char kOutOfMemory[] = "Out of memory.";
inline constexpr char kHelpCaption[] = "Zofrin Help";
inline constexpr char kDocumentTypeName[] = "Zofrin Document";
// Said on standard error instead of the toolkit's abort when no display
// plugin can start.
inline constexpr char kNoDisplay[] =
    "Zofrin needs a graphical display, and none was found (no Wayland compositor, and no X "
    "server at DISPLAY).\n"
    "To run it without one, start it under a virtual X server:\n"
    "  xvfb-run -a zofrin [FILE]";
// Shown on standard error like kNoDisplay. Its package name is fixed wording, as is the one in
// kNoX11Plugin.
inline constexpr char kNoWaylandPlugin[] =
    "Zofrin cannot show its window on Wayland because Qt's Wayland plugin is missing "
    "(install the package qt6-wayland).";
inline constexpr char kNoX11Plugin[] =
    "Zofrin cannot show its window on X11 because Qt's X11 plugin is missing "
    "(install the package libqt6gui6).";
// %1: the plugin's name.
inline constexpr char kNoSuchPlugin[] =
    "Zofrin cannot show its window because Qt has no display plugin named \"%1\".";

// Describes the three ways to change the selection with the mouse: click, Shift+click and
// Ctrl+click.
inline constexpr char kMainListHelp[] =
    "The addresses of the list, sorted. Click to select one, Shift+click to select a range, "
    "Ctrl+click to add or remove one.";

// The extraction dialog.
inline constexpr char kExtractCaption[] = "Extracting Email addresses from files...";
inline constexpr char kFilesToProcess[] = "Files to process";
inline constexpr char kExtractedAddresses[] = "Extracted addresses";
inline constexpr char kSelect[] = "Select";
inline constexpr char kRemove[] = "Remove";
inline constexpr char kRemoveAll[] = "Remove All";
inline constexpr char kExtract[] = "Extract";
inline constexpr char kTransfer[] = "Transfer";
// The patterns inside the parentheses are part of the visible type names, spelled as written,
// without spaces.
inline constexpr char kAllFilesType[] = "All files(*.*)";
inline constexpr char kHtmlFilesType[] = "HTML files(*.html,*.htm)";
inline constexpr char kTextFilesType[] = "Text files(*.txt)";
inline constexpr char kExtractProgress[] = "Extracting addresses...";
// Two lines: %1 follows "Reading" on the first line, and %2 stands alone on the second.
inline constexpr char kReadingFile[] = "Reading %1\n%2";

// What the progress window of long work says is being done.
inline constexpr char kOpenStep[] = "Reading the list...";
// None of the step texts takes a fill; each is one line ending in "...".
inline constexpr char kSaveStep[] = "Writing the list...";
inline constexpr char kDeleteStep[] = "Deleting the selected addresses...";
inline constexpr char kCropStep[] = "Deleting the unselected addresses...";
inline constexpr char kCopyStep[] = "Copying the addresses...";
inline constexpr char kExtractClipboardStep[] = "Extracting addresses from the Clipboard...";
inline constexpr char kTransferStep[] = "Adding the addresses to the list...";
inline constexpr char kLoadStep[] = "Loading the list...";
inline constexpr char kShiftStep[] = "Moving the list...";
inline constexpr char kRemoveStep[] = "Removing the selected addresses...";
inline constexpr char kCombineStep[] = "Combining the lists...";
inline constexpr char kSplitStep[] = "Splitting the list...";

// The lists dialog.
inline constexpr char kListsCaption[] = "Operations with lists...";
inline constexpr char kLoad[] = "Load...";
// Names the same *.lse pattern as kListFilter, with different words before it.
inline constexpr char kListFilesType[] = "Zofrin List files (*.lse)";
inline constexpr char kShiftGroup[] = "Shifting lists between working windows";
inline constexpr char kList1[] = "List 1";
inline constexpr char kList2[] = "List 2";
inline constexpr char kList3[] = "List 3";
// Each tip says what its button writes into List 3. The CLI tests of union, difference and
// intersection build the same sets by walking the two operands.
inline constexpr char kUnionTip[] = "Union: every address of List 1 or List 2, once, into List 3";
inline constexpr char kDifferenceTip[] =
    "Difference: the addresses of List 1 that List 2 lacks into List 3";
inline constexpr char kIntersectionTip[] =
    "Intersection: the addresses both List 1 and List 2 hold into List 3";
// Above means before the address in the list's displayed order. The CLI's split likewise puts the
// address itself into its second output, the one that matches "the rest".
inline constexpr char kSplitTip[] =
    "Split List 1 at its one selected address: those above it into List 2, the rest into List 3";

// The program's own message boxes.
inline constexpr char kInformationCaption[] = "Information";
inline constexpr char kConfirmationCaption[] = "Confirmation";

// Dialog field validation.
inline constexpr char kMaxCharacters[] = "Please enter no more than %1 characters.";
inline constexpr char kEnterInteger[] = "Please enter an integer.";
// %1 is the lower bound and %2 the upper, in the order the sentence reads.
inline constexpr char kEnterIntegerBetween[] = "Please enter an integer between %1 and %2.";

}  // namespace zofrin::texts
