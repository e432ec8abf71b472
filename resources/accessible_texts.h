// What assistive technology reads out where the screen shows a sign, a
// picture or a text shared by several controls. Nothing here is drawn: the
// visible texts stay those of texts.h. Bytes in the program's code page.
#pragma once

namespace zofrin::texts {

// List panes.
inline constexpr char kMainListName[] = "Addresses";
// Follows the count line in a pane's description while items are selected;
// %1 is how many.
inline constexpr char kSelectedCount[] = "%1 selected";
// Said when a pane's count line changes: %1 is the pane's name, %2 the
// count line.
inline constexpr char kCountAnnouncement[] = "%1: %2";

// Buttons of the lists dialog that share a visible text or show a sign.
inline constexpr char kLoadInto1[] = "Load into List 1";
inline constexpr char kLoadInto2[] = "Load into List 2";
inline constexpr char kRemoveFrom1[] = "Remove from List 1";
inline constexpr char kRemoveFrom2[] = "Remove from List 2";
inline constexpr char kRemoveFrom3[] = "Remove from List 3";
inline constexpr char kRemoveAllFrom1[] = "Remove All from List 1";
inline constexpr char kRemoveAllFrom2[] = "Remove All from List 2";
inline constexpr char kRemoveAllFrom3[] = "Remove All from List 3";
inline constexpr char kMove1To2[] = "Move List 1 to List 2";
inline constexpr char kMove1To3[] = "Move List 1 to List 3";
inline constexpr char kMove2To1[] = "Move List 2 to List 1";
inline constexpr char kMove2To3[] = "Move List 2 to List 3";
inline constexpr char kMove3To1[] = "Move List 3 to List 1";
inline constexpr char kMove3To2[] = "Move List 3 to List 2";
inline constexpr char kUnionName[] = "Union";
inline constexpr char kDifferenceName[] = "Difference";
inline constexpr char kIntersectionName[] = "Intersection";
inline constexpr char kSplitName[] = "Split";
inline constexpr char kTransferList3Description[] = "Transfer List 3 to the main list";

// Buttons of the extraction dialog that share a visible text.
inline constexpr char kSelectFilesName[] = "Select files";
inline constexpr char kRemoveFilesName[] = "Remove selected files";
inline constexpr char kRemoveAllFilesName[] = "Remove All files";
inline constexpr char kRemoveAddressesName[] = "Remove selected addresses";
inline constexpr char kRemoveAllAddressesName[] = "Remove All addresses";
inline constexpr char kTransferExtractedDescription[] =
    "Transfer the extracted addresses to the main list";

// Pictures.
inline constexpr char kProgramIconName[] = "Zofrin icon";
inline constexpr char kInformationIconName[] = "Information";
inline constexpr char kQuestionIconName[] = "Question";
inline constexpr char kWarningIconName[] = "Warning";
inline constexpr char kErrorIconName[] = "Error";

}  // namespace zofrin::texts
