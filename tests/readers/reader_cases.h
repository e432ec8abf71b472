// The reader fixtures (made by make_fixtures.py with the writers of each
// format) and every address each must give, in display order, each once:
// nothing more, nothing less. Shared by the tests of the readers, of
// zofrin-cli and of the extraction dialog.
#pragma once

#include <string>
#include <vector>

namespace zofrin::test {

struct ReaderCase {
  const char* file;  // under kReaderFixtures
  std::vector<std::string> addresses;
};

inline const std::string kReaderFixtures = ZOFRIN_READER_FIXTURES;

inline const std::vector<ReaderCase> kReaderCases = {
    // Mail: headers decoded, quoted-printable with a soft line break inside
    // an address, base64, charsets, an attachment in UTF-16, alternatives,
    // a forwarded message, mbox and Maildir.
    {"quoted-printable.eml",
     {"qp.sender@example.com", "qp.softbreak@example.net", "qp.to@example.org"}},
    {"base64-csv.eml",
     {"b64.body@example.com", "b64.sender@example.com", "b64.to@example.com",
      "csv.attached@example.org", "csv.second@example.org"}},
    {"multipart-forward.eml",
     {"alt.from@example.com", "alt.html@example.com", "alt.plain@example.com", "alt.to@example.com",
      "inner.body@example.net", "inner.from@example.net", "inner.to@example.net"}},
    {"archive.mbox",
     {"list@example.com", "mbox.body1@example.com", "mbox.body2@example.com",
      "mbox.one@example.com", "mbox.two@example.com"}},
    {"maildir",
     {"list@example.com", "maildir.body@example.com", "maildir.cur@example.com",
      "maildir.new@example.com"}},
    // Unicode text.
    {"addresses-utf16.csv", {"utf16.bom@example.com", "utf16.second@example.com"}},
    {"notes-utf16be.txt", {"utf16be.nobom@example.org"}},
    {"notes-utf32.txt", {"utf32.bom@example.org"}},
    // Documents: a word split across runs stays whole; cells and
    // paragraphs never join.
    {"report.docx",
     {"docx.header@example.com", "docx.para@example.com", "docx.split@example.com",
      "docx.table@example.org"}},
    {"people.xlsx", {"xlsx.one@example.com", "xlsx.sheet2@example.net", "xlsx.two@example.org"}},
    {"slides.pptx", {"pptx.split@example.com"}},
    {"letter.odt", {"odt.para@example.com", "odt.split@example.com"}},
    {"people.ods", {"ods.one@example.com"}},
    {"slides.odp", {"odp.split@example.com"}},
    {"document.pdf", {"pdf.one@example.com", "pdf.two@example.org"}},
    // Compressed files and archives, nested.
    {"note.txt.gz", {"compressed.note@example.com"}},
    {"note.txt.bz2", {"bzip2.note@example.com"}},
    {"note.txt.xz", {"xz.note@example.com"}},
    {"note.txt.zst", {"zstd.note@example.com"}},
    {"bundle.zip",
     {"list@example.com", "odt.para@example.com", "odt.split@example.com", "zip.html@example.org",
      "zip.mail@example.com", "zip.text@example.com"}},
    {"nested.tar.gz", {"nested.gz@example.net", "tar.top@example.com"}},
    // Plain text and HTML, read as ever.
    {"plain.txt", {"plain.one@example.com", "plain.two@example.org"}},
    {"page.html", {"html.plain@example.com"}},
};

}  // namespace zofrin::test
