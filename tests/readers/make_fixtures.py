#!/usr/bin/python3
"""Writes the reader fixtures into fixtures/ beside this script, each file made
by the writer people use for its format. Run it with Debian's python3 and
python3-docx, python3-openpyxl, python3-odf and python3-reportlab installed,
plus the gzip, bzip2, xz, zstd and zip tools. The addresses each file must
give are listed in reader_cases.h.
"""
import bz2
import email.message
import email.policy
import gzip
import io
import lzma
import mailbox
import os
import shutil
import subprocess
import tarfile
import zipfile
import zlib

import docx
import openpyxl
from odf import opendocument, table, text, draw, presentation, style
from reportlab.lib.pdfencrypt import StandardEncryption
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")
HOSTILE = os.path.join(OUT, "hostile")
LAYOUT = os.path.join(OUT, "layout")


def path(name, folder=OUT):
    return os.path.join(folder, name)


def write(name, data, folder=OUT):
    with open(path(name, folder), "wb") as f:
        f.write(data)


def fixed_date(msg):
    msg["Date"] = "Tue, 05 Mar 2024 10:00:00 +0000"
    msg["Message-ID"] = "<fixture.%s@localhost>" % msg["Subject"].split()[0].lower()
    return msg


def headed_mail(sender, to, subject):
    msg = email.message.EmailMessage(policy=email.policy.SMTP)
    msg["From"] = sender
    msg["To"] = to
    msg["Subject"] = subject
    return msg


def quoted_printable_mail():
    # A long line makes the writer break the address with a soft line break.
    msg = headed_mail("Ann Sender <qp.sender@example.com>",
                      "=?utf-8?q?J=C3=BCrgen?= <qp.to@example.org>", "Quoted minutes")
    body = "Grüße! " + "x" * 47 + " qp.softbreak@example.net and more.\n"
    msg.set_content(body, charset="utf-8", cte="quoted-printable")
    return fixed_date(msg).as_bytes()


def base64_mail_with_csv():
    msg = headed_mail("b64.sender@example.com", "b64.to@example.com", "Base64 list")
    msg.set_content("Hello, write to b64.body@example.com today\n", charset="utf-8", cte="base64")
    csv = "name,mail\nAnn,csv.attached@example.org\nBob,csv.second@example.org\n"
    msg.add_attachment(csv.encode("utf-16"), maintype="text", subtype="csv",
                       filename="people.csv", params={"charset": "utf-16"})
    return fixed_date(msg).as_bytes()


def multipart_with_forward():
    inner = headed_mail("inner.from@example.net", "inner.to@example.net", "Forwarded note")
    inner.set_content("Forwarded body: inner.body@example.net\n", charset="iso-8859-1",
                      cte="quoted-printable")
    msg = headed_mail("alt.from@example.com", "alt.to@example.com", "Alternative parts")
    msg.set_content("Plain: alt.plain@example.com\n", charset="windows-1252",
                    cte="quoted-printable")
    msg.add_alternative('<p>Écrire à <a href="mailto:alt.html@example.com">'
                        "alt.html@example.com</a></p>\n", subtype="html", charset="utf-8",
                        cte="base64")
    msg.make_mixed()
    msg.attach(email.message.EmailMessage())
    att = msg.get_payload()[-1]
    att.set_content(inner)
    return fixed_date(msg).as_bytes()


def simple_mail(sender, body, subject):
    msg = headed_mail(sender, "list@example.com", subject)
    msg.set_content(body, charset="utf-8", cte="base64")
    return fixed_date(msg)


def make_mail():
    write("quoted-printable.eml", quoted_printable_mail())
    write("base64-csv.eml", base64_mail_with_csv())
    write("multipart-forward.eml", multipart_with_forward())
    box = path("archive.mbox")
    if os.path.exists(box):
        os.remove(box)
    mb = mailbox.mbox(box)
    mb.add(simple_mail("mbox.one@example.com", "From the first: mbox.body1@example.com\n",
                       "First message"))
    mb.add(simple_mail("mbox.two@example.com", "From here on: mbox.body2@example.com\n",
                       "Second message"))
    mb.close()
    folder = path("maildir")
    shutil.rmtree(folder, ignore_errors=True)
    md = mailbox.Maildir(folder)
    md.add(mailbox.MaildirMessage(simple_mail("maildir.new@example.com",
                                              "New: maildir.body@example.com\n", "New mail")))
    seen = mailbox.MaildirMessage(simple_mail("maildir.cur@example.com", "Seen.\n", "Seen mail"))
    seen.set_subdir("cur")
    seen.add_flag("S")
    md.add(seen)
    md.close()
    os.rmdir(os.path.join(folder, "tmp"))  # git keeps no empty folder


def make_unicode_text():
    rows = "Name;Mail\nJürgen Müller;utf16.bom@example.com\nZoë;utf16.second@example.com\n"
    write("addresses-utf16.csv", rows.encode("utf-16"))  # with a byte-order mark
    write("notes-utf16be.txt", "Write to utf16be.nobom@example.org — thanks.\n".encode("utf-16-be"))
    write("notes-utf32.txt", "Ünïcode: utf32.bom@example.org\n".encode("utf-32"))


def make_office():
    d = docx.Document()
    p = d.add_paragraph("Write to ")
    p.add_run("docx.split@exa")
    p.add_run("mple.com").bold = True
    d.add_paragraph("ends docx.para@example.com")
    d.add_paragraph("next paragraph")
    t = d.add_table(rows=1, cols=2)
    t.cell(0, 0).text = "docx.cell"
    t.cell(0, 1).text = "@example.org"  # two cells never make one address
    d.add_paragraph("docx.table@example.org")
    d.sections[0].header.paragraphs[0].text = "Header: docx.header@example.com"
    d.core_properties.created = d.core_properties.modified = __import__("datetime").datetime(2024, 3, 5)
    d.save(path("report.docx"))

    wb = openpyxl.Workbook()
    ws = wb.active
    ws["A1"] = "xlsx.one@example.com"
    ws["A2"] = "xlsx.left"
    ws["B2"] = "@example.com"
    ws["C3"] = "Contact: xlsx.two@example.org"
    ws2 = wb.create_sheet("More")
    ws2["A1"] = "xlsx.sheet2@example.net"
    ws2["A2"] = 42
    wb.properties.created = wb.properties.modified = __import__("datetime").datetime(2024, 3, 5)
    wb.save(path("people.xlsx"))

    doc = opendocument.OpenDocumentText()
    p = text.P(text="Write to ")
    p.addElement(text.Span(text="odt.split@exa"))
    p.addElement(text.Span(text="mple.com"))
    doc.text.addElement(p)
    doc.text.addElement(text.P(text="odt.para@example.com"))
    doc.text.addElement(text.P(text="next"))
    doc.save(path("letter.odt"))

    doc = opendocument.OpenDocumentSpreadsheet()
    sheet = table.Table(name="People")
    for left, right in (("ods.one@example.com", "ods.left"), ("@example.org", "x")):
        row = table.TableRow()
        for value in (left, right):
            cell = table.TableCell(valuetype="string")
            cell.addElement(text.P(text=value))
            row.addElement(cell)
        sheet.addElement(row)
    doc.spreadsheet.addElement(sheet)
    doc.save(path("people.ods"))

    doc = opendocument.OpenDocumentPresentation()
    layout = style.PageLayout(name="Layout")
    doc.automaticstyles.addElement(layout)
    master = style.MasterPage(name="Default", pagelayoutname=layout)
    doc.masterstyles.addElement(master)
    page = draw.Page(masterpagename=master)
    frame = draw.Frame(width="20cm", height="5cm", x="1cm", y="1cm")
    box = draw.TextBox()
    p = text.P(text="Slide: ")
    p.addElement(text.Span(text="odp.split@exa"))
    p.addElement(text.Span(text="mple.com"))
    box.addElement(p)
    frame.addElement(box)
    page.addElement(frame)
    doc.presentation.addElement(page)
    doc.save(path("slides.odp"))

    make_pptx(path("slides.pptx"))


# No python-pptx in Debian 12: the package is written part by part with
# zipfile, as a presentation program lays it out.
PPTX_PARTS = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>'
    '<Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>'
    "</Types>",
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="ppt/presentation.xml"/>'
    "</Relationships>",
    "ppt/presentation.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<p:presentation xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
    'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">'
    '<p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst></p:presentation>',
    "ppt/_rels/presentation.xml.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide1.xml"/>'
    "</Relationships>",
    "ppt/slides/slide1.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
    'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree>'
    "<p:sp><p:txBody><a:bodyPr/><a:p><a:r><a:t>Slide: pptx.split@exa</a:t></a:r>"
    '<a:r><a:rPr b="1"/><a:t>mple.com</a:t></a:r></a:p>'
    "<a:p><a:r><a:t>pptx.left</a:t></a:r></a:p><a:p><a:r><a:t>@example.org</a:t></a:r></a:p>"
    "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>",
}


def make_pptx(name):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for part, xml in PPTX_PARTS.items():
            z.writestr(zipfile.ZipInfo(part, (2024, 3, 5, 10, 0, 0)), xml)


def make_pdf(name, lines_per_page, encrypt=None):
    c = canvas.Canvas(name, pageCompression=1, encrypt=encrypt, invariant=1)
    for lines in lines_per_page:
        y = 800
        for line in lines:
            c.drawString(72, y, line)
            y -= 16
        c.showPage()
    c.save()


def make_compressed():
    note = b"Compressed note for compressed.note@example.com\n"
    write("note.txt.gz", gzip.compress(note, mtime=0))
    write("note.txt.bz2", bz2.compress(b"bzip2 note: bzip2.note@example.com\n"))
    write("note.txt.xz", lzma.compress(b"xz note: xz.note@example.com\n"))
    raw = path("note.txt.zst")
    subprocess.run(["zstd", "-q", "-f", "-o", raw], input=b"zstd note: zstd.note@example.com\n",
                   check=True)

    # A zip of a text, an HTML page, a mail and a document.
    with zipfile.ZipFile(path("bundle.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        def add(member, data):
            z.writestr(zipfile.ZipInfo(member, (2024, 3, 5, 10, 0, 0)), data,
                       zipfile.ZIP_DEFLATED)
        add("readme.txt", "zip.text@example.com\n")
        add("2024/03.eml", simple_mail("zip.mail@example.com", "Inside a zip.\n", "Zipped").as_bytes())
        add("site/index.html", '<a href="mailto:zip.html@example.org">write</a>\n')
        with open(path("letter.odt"), "rb") as f:
            add("letter.odt", f.read())

    # A tar.gz holding a zip holding a gzip.
    inner = io.BytesIO()
    with zipfile.ZipFile(inner, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("deep/list.txt.gz", (2024, 3, 5, 10, 0, 0)),
                   gzip.compress(b"nested.gz@example.net\n", mtime=0))
    with tarfile.open(path("nested.tar.gz"), "w:gz", format=tarfile.USTAR_FORMAT) as t:
        def add(member, data):
            info = tarfile.TarInfo(member)
            info.size = len(data)
            info.mtime = 0
            t.addfile(info, io.BytesIO(data))
        add("top.txt", b"tar.top@example.com\n")
        add("inner.zip", inner.getvalue())
    with gzip.open(path("nested.tar.gz"), "rb") as f:
        data = f.read()
    write("nested.tar.gz", gzip.compress(data, mtime=0))


def make_plain():
    write("page.html", b'<p><a href="mailto:html.plain@example.com">html.plain@example.com</a></p>\n')
    write("plain.txt", b"Plain text: plain.one@example.com, plain.two@example.org\n")


def nest_zip(data, levels):
    for level in range(levels):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(zipfile.ZipInfo("level%d.zip" % level if level else "deepest.txt",
                                       (2024, 3, 5, 10, 0, 0)), data)
        data = buf.getvalue()
    return data


def make_hostile():
    os.makedirs(HOSTILE, exist_ok=True)
    # 2 GiB of zero bytes after an address, in 60 KB.
    with open(path("bomb.zst", HOSTILE), "wb") as out:
        proc = subprocess.Popen(["zstd", "-q", "-19", "-c"], stdin=subprocess.PIPE, stdout=out)
        proc.stdin.write(b"bomb.before@example.com\n")
        chunk = bytes(1 << 24)
        for _ in range(128):
            proc.stdin.write(chunk)
        proc.stdin.close()
        proc.wait()
    write("deep.zip", nest_zip(b"too.deep@example.com\n", 40), HOSTILE)
    with open(path("report.docx"), "rb") as f:
        data = f.read()
    write("damaged.docx", data[: len(data) // 2], HOSTILE)
    # Cut off in the middle: what came before the cut stands.
    text = b"trunc.before@example.com\n" + b"".join(
        b"line %d of many, trunc.line%d@example.com\n" % (i, i) for i in range(20000))
    packed = gzip.compress(text, mtime=0)
    write("truncated.txt.gz", packed[: len(packed) // 2], HOSTILE)
    write("damaged.pdf", b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nbroken\n", HOSTILE)
    make_pdf(path("encrypted.pdf", HOSTILE), [["secret.pdf@example.com"]],
             encrypt=StandardEncryption("user", ownerPassword="owner", strength=128))
    enc = path("encrypted.zip", HOSTILE)
    if os.path.exists(enc):
        os.remove(enc)
    src = os.path.join(HOSTILE, "secret.txt")
    with open(src, "wb") as f:
        f.write(b"secret.zip@example.com\n")
    with open(path("open.txt", HOSTILE), "wb") as f:
        f.write(b"open.zip@example.com\n")
    subprocess.run(["zip", "-q", "-j", "-P", "password", enc, src], check=True)
    subprocess.run(["zip", "-q", "-j", enc, path("open.txt", HOSTILE)], check=True)
    os.remove(src)
    os.remove(path("open.txt", HOSTILE))
    # Many pages of nothing: reading stops at the page limit.
    make_pdf(path("many-pages.pdf", HOSTILE), [["page.one@example.com"]] + [[]] * 200)
    make_skipped_member()
    write("cut.tar", make_cut_tar(), HOSTILE)
    write("slow-page.pdf", make_slow_pdf(), HOSTILE)


class Leading:
    """`head`, then `zeros` zero bytes, read without holding them."""

    def __init__(self, head, zeros):
        self.head = head
        self.left = zeros

    def read(self, size):
        part, self.head = self.head[:size], self.head[size:]
        n = min(size - len(part), self.left)
        self.left -= n
        return part + bytes(n)


def make_skipped_member():
    # A member the reader passes over (a compound file named .docx) holding
    # 2 GiB of zero bytes, then a text: in a stream, passing over is
    # decompressing, which the 1 GiB cap counts.
    with open(path("skipped.tar.zst", HOSTILE), "wb") as out:
        proc = subprocess.Popen(["zstd", "-q", "-c"], stdin=subprocess.PIPE, stdout=out)
        with tarfile.open(fileobj=proc.stdin, mode="w|", format=tarfile.USTAR_FORMAT) as tar:
            ole = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
            info = tarfile.TarInfo("a.docx")
            info.size = len(ole) + (2 << 30)
            tar.addfile(info, Leading(ole, 2 << 30))
            text = b"after.skip@example.com\n"
            info = tarfile.TarInfo("b.txt")
            info.size = len(text)
            tar.addfile(info, io.BytesIO(text))
        proc.stdin.close()
        proc.wait()


def make_cut_tar():
    # A tar cut inside its member, in the middle of an address: the address
    # just before the cut stands, the cut one is not taken.
    text = b"filler line\n" * 20000 + b"first.person@example.com\nsecond.person@example.com\n"
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        info = tarfile.TarInfo("cut.txt")
        info.size = len(text)
        tar.addfile(info, io.BytesIO(text))
    cut = 512 + text.index(b"second.person@example.com") + len(b"second.person@example.co")
    return raw.getvalue()[:cut]


def make_slow_pdf():
    # A quick first page, then a page of twenty million text operations that
    # takes seconds to lay out, whose address comes last: a reader bounded
    # in time gives up inside that page and keeps only the first page's.
    def stream(ops):
        data = zlib.compress(ops, 9)
        return b"<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream" % (len(data), data)
    quick = b"BT /F1 12 Tf 72 720 Td (quick.page@example.com) Tj ET"
    slow = (b"BT /F1 1 Tf " + b"(a) Tj " * 20000000 +
            b"/F1 12 Tf 72 700 Td (late.page@example.com) Tj ET")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R"
        b" /Resources << /Font << /F1 7 0 R >> >> >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R"
        b" /Resources << /Font << /F1 7 0 R >> >> >>",
        stream(quick),
        stream(slow),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return out


def office_zip(name, members):
    with zipfile.ZipFile(path(name, LAYOUT), "w", zipfile.ZIP_DEFLATED) as z:
        for member, data in members:
            z.writestr(zipfile.ZipInfo(member, (2024, 3, 5, 10, 0, 0)), data)


def make_layout():
    # Office files with what is not text beside the text: a floating
    # picture's position before an address, a header's positional tab, a
    # hyphen that does not break, an OpenDocument note's number.
    os.makedirs(LAYOUT, exist_ok=True)
    w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' \
        'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
    document = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<w:document %s><w:body>'
        '<w:p><w:r><w:drawing><wp:anchor><wp:positionH relativeFrom="column">'
        '<wp:posOffset>1905</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph">'
        '<wp:posOffset>635</wp:posOffset></wp:positionV></wp:anchor></w:drawing></w:r>'
        '<w:r><w:t>ann@example.com</w:t></w:r></w:p>'
        '<w:p><w:r><w:t>Page 1</w:t></w:r><w:r><w:ptab w:relativeTo="margin" w:alignment="right"'
        ' w:leader="none"/></w:r><w:r><w:t>sales@acme.com</w:t></w:r></w:p>'
        '<w:p><w:r><w:t>ann</w:t></w:r><w:r><w:noBreakHyphen/></w:r>'
        '<w:r><w:t>lee@example.com</w:t></w:r></w:p>'
        '</w:body></w:document>' % w)
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
             'package/2006/content-types"><Override PartName="/word/document.xml" ContentType='
             '"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             '</Types>')
    office_zip("layout.docx", [("[Content_Types].xml", types), ("word/document.xml", document)])
    content = (
        '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
        'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:dc="http://purl.org/dc/elements/1.1/"><office:body><office:text>'
        '<text:p>bob@example.org<text:note text:note-class="footnote"><text:note-citation>1'
        '</text:note-citation><text:note-body><text:p>see below</text:p></text:note-body>'
        '</text:note></text:p>'
        '<text:p>carol@example.org<office:annotation><dc:creator>Ann</dc:creator>'
        '<dc:date>2024-03-05T10:00:00</dc:date><text:p>checked</text:p></office:annotation>'
        '</text:p></office:text></office:body></office:document-content>')
    office_zip("notes.odt", [("mimetype", "application/vnd.oasis.opendocument.text"),
                             ("content.xml", content)])


def main():
    os.makedirs(OUT, exist_ok=True)
    make_mail()
    make_unicode_text()
    make_office()
    make_pdf(path("document.pdf"), [["PDF text: pdf.one@example.com"],
                                     ["Second page: pdf.two@example.org"]])
    make_compressed()
    make_plain()
    make_hostile()
    make_layout()


if __name__ == "__main__":
    main()
