#!/usr/bin/env python3
# Writes three small Office documents whose text the extractors are checked against:
# a Word document and an Excel workbook laid out as Word and Excel save them, and an
# OpenDocument text laid out as LibreOffice Writer saves it (mimetype first and stored,
# the manifest, content, styles, meta). Every XML member is checked for well-formedness.
# Run once from this folder; the outputs are committed.
import subprocess
import tempfile
import zipfile

TIME = (2024, 5, 17, 13, 45, 30)
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'


def check(name, text):
    with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8") as f:
        f.write(text)
        f.flush()
        subprocess.run(["xmllint", "--noout", f.name], check=True)


def write(path, members):
    with zipfile.ZipFile(path, "w") as z:
        for name, text, method in members:
            if name.endswith(".xml") or name.endswith(".rels"):
                check(name, text)
            info = zipfile.ZipInfo(name, date_time=TIME)
            info.compress_type = method
            z.writestr(info, text.encode("utf-8"))


D = zipfile.ZIP_DEFLATED
S = zipfile.ZIP_STORED

# --- Word ---------------------------------------------------------------------------
W_NS = ('xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
        'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
        'xmlns:o="urn:schemas-microsoft-com:office:office" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
        'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" '
        'xmlns:v="urn:schemas-microsoft-com:vml" '
        'xmlns:w10="urn:schemas-microsoft-com:office:word" '
        'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
        'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" '
        'xmlns:wne="http://schemas.microsoft.com/office/word/2006/wordml" '
        'mc:Ignorable="w14"')

document = (XML + f'<w:document {W_NS}><w:body>'
    '<w:p w14:paraId="1A2B3C4D" w14:textId="77777777" w:rsidR="00A1" w:rsidRDefault="00A1">'
    '<w:pPr><w:pStyle w:val="Titel"/></w:pPr><w:r><w:t>Quartalsbericht</w:t></w:r></w:p>'
    '<w:p w:rsidR="00A1" w:rsidRDefault="00A1"><w:r><w:t xml:space="preserve">Die </w:t></w:r>'
    '<w:r><w:rPr><w:b/><w:bCs/></w:rPr><w:t>Rech</w:t></w:r><w:r><w:t>nung</w:t></w:r>'
    '<w:proofErr w:type="spellStart"/><w:r><w:t xml:space="preserve"> für Müller &amp; Söhne</w:t></w:r>'
    '<w:proofErr w:type="spellEnd"/><w:r><w:t xml:space="preserve"> ist </w:t></w:r>'
    '<w:bookmarkStart w:id="0" w:name="Betrag"/><w:r><w:t>fällig</w:t></w:r><w:bookmarkEnd w:id="0"/>'
    '<w:r><w:t>.</w:t></w:r></w:p>'
    '<w:p w:rsidR="00A1" w:rsidRDefault="00A1"/>'
    '<w:p w:rsidR="00A1" w:rsidRDefault="00A1"><w:r><w:t>Summe:</w:t></w:r><w:r><w:tab/></w:r>'
    '<w:r><w:t>1.250 €</w:t></w:r><w:r><w:br/></w:r><w:del w:id="1" w:author="A" w:date="2024-05-17T10:00:00Z">'
    '<w:r><w:delText>alt</w:delText></w:r></w:del></w:p>'
    '<w:tbl><w:tblPr><w:tblStyle w:val="Tabellenraster"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>'
    '<w:tblGrid><w:gridCol w:w="4531"/><w:gridCol w:w="4531"/></w:tblGrid>'
    '<w:tr><w:tc><w:tcPr><w:tcW w:w="4531" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>Posten</w:t></w:r></w:p></w:tc>'
    '<w:tc><w:tcPr><w:tcW w:w="4531" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>Preis</w:t></w:r></w:p></w:tc></w:tr>'
    '</w:tbl>'
    '<w:p w:rsidR="00A1" w:rsidRDefault="00A1"><w:r><w:fldChar w:fldCharType="begin"/></w:r>'
    '<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>'
    '<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
    '<w:sectPr w:rsidR="00A1"><w:pgSz w:w="11906" w:h="16838"/>'
    '<w:pgMar w:top="1417" w:right="1417" w:bottom="1134" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>'
    '</w:sectPr></w:body></w:document>')

header = (XML + f'<w:hdr {W_NS}><w:p><w:r><w:t>Kopfzeile</w:t></w:r></w:p></w:hdr>')

write("bericht.docx", [
    ("[Content_Types].xml", XML +
     '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
     '<Default Extension="xml" ContentType="application/xml"/>'
     '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
     '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
     '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
     '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
     '</Types>', D),
    ("_rels/.rels", XML +
     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
     '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>'
     '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
     '</Relationships>', D),
    ("word/document.xml", document, D),
    ("word/_rels/document.xml.rels", XML +
     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
     '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
     '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>'
     '</Relationships>', D),
    ("word/header1.xml", header, D),
    ("word/styles.xml", XML + f'<w:styles {W_NS}><w:style w:type="paragraph" w:default="1" w:styleId="Standard">'
     '<w:name w:val="Normal"/></w:style><w:style w:type="paragraph" w:styleId="Titel"><w:name w:val="Title"/>'
     '</w:style></w:styles>', D),
    ("docProps/core.xml", XML +
     '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
     'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
     'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>Bericht</dc:title>'
     '<dcterms:created xsi:type="dcterms:W3CDTF">2024-05-17T13:45:30Z</dcterms:created></cp:coreProperties>', D),
])

# --- Excel --------------------------------------------------------------------------
S_NS = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
shared = (XML + f'<sst {S_NS} count="6" uniqueCount="5">'
    '<si><t>Artikel</t></si><si><t>Menge</t></si><si><t>Äpfel</t></si>'
    '<si><r><rPr><b/><sz val="11"/><rFont val="Calibri"/></rPr><t>Birnen</t></r>'
    '<r><rPr><sz val="11"/><rFont val="Calibri"/></rPr><t xml:space="preserve"> (Bio)</t></r></si>'
    '<si><t xml:space="preserve">Summe </t></si></sst>')
sheet1 = (XML + f'<worksheet {S_NS}><dimension ref="A1:C4"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/>'
    '</sheetViews><sheetFormatPr defaultRowHeight="15"/><cols><col min="1" max="1" width="12" customWidth="1"/></cols>'
    '<sheetData>'
    '<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
    '<row r="2" spans="1:3"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>12</v></c><c r="C2" t="b"><v>1</v></c></row>'
    '<row r="3" spans="1:3"><c r="A3" t="s"><v>3</v></c><c r="B3"><v>7.5</v></c><c r="C3" s="1"><v>45429</v></c></row>'
    '<row r="4" spans="1:3"><c r="A4" t="s"><v>4</v></c><c r="B4"><f>SUM(B2:B3)</f><v>19.5</v></c>'
    '<c r="C4" t="str"><f>A1&amp;"!"</f><v>Artikel!</v></c></row>'
    '</sheetData><pageMargins left="0.7" right="0.7" top="0.78740157499999996" bottom="0.78740157499999996" '
    'header="0.3" footer="0.3"/></worksheet>')
sheet2 = (XML + f'<worksheet {S_NS}><dimension ref="A1:B2"/><sheetData>'
    '<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
    '<row r="2"><c r="A2"/><c r="B2"><v>42</v></c></row>'
    '</sheetData></worksheet>')
write("tabelle.xlsx", [
    ("[Content_Types].xml", XML +
     '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
     '<Default Extension="xml" ContentType="application/xml"/>'
     '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
     '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
     '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
     '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
     '</Types>', D),
    ("_rels/.rels", XML +
     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
     '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
     '</Relationships>', D),
    ("xl/workbook.xml", XML + f'<workbook {S_NS}><sheets><sheet name="Obst" sheetId="1" r:id="rId1"/>'
     '<sheet name="Notizen" sheetId="2" r:id="rId2"/></sheets></workbook>', D),
    ("xl/_rels/workbook.xml.rels", XML +
     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
     '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
     '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>'
     '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
     '</Relationships>', D),
    ("xl/worksheets/sheet1.xml", sheet1, D),
    ("xl/worksheets/sheet2.xml", sheet2, D),
    ("xl/sharedStrings.xml", shared, D),
])

# --- OpenDocument text (LibreOffice Writer) -----------------------------------------
O_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
        'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
        'xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3"')
content = ('<?xml version="1.0" encoding="UTF-8"?>\n'
    f'<office:document-content {O_NS}><office:scripts/><office:font-face-decls/>'
    '<office:automatic-styles><style:style style:name="T1" style:family="text">'
    '<style:text-properties fo:font-weight="bold"/></style:style></office:automatic-styles>'
    '<office:body><office:text><text:sequence-decls/>'
    '<text:h text:style-name="Heading_20_1" text:outline-level="1">Protokoll</text:h>'
    '<text:p text:style-name="Standard">Hallo Welt, <text:span text:style-name="T1">fett</text:span> und '
    'Tom &amp; Jerry.</text:p>'
    '<text:p text:style-name="Standard"/>'
    '<text:p text:style-name="Standard">Zweite<text:s/>Zeile<text:tab/>mit Tab.</text:p>'
    '<table:table table:name="Tabelle1"><table:table-column table:number-columns-repeated="2"/>'
    '<table:table-row><table:table-cell office:value-type="string"><text:p>Zelle A</text:p></table:table-cell>'
    '<table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>'
    '</table:table-row></table:table>'
    '</office:text></office:body></office:document-content>')
write("protokoll.odt", [
    ("mimetype", "application/vnd.oasis.opendocument.text", S),
    ("meta.xml", '<?xml version="1.0" encoding="UTF-8"?>\n'
     f'<office:document-meta {O_NS}><office:meta><dc:title>Protokoll</dc:title></office:meta></office:document-meta>', D),
    ("styles.xml", '<?xml version="1.0" encoding="UTF-8"?>\n'
     f'<office:document-styles {O_NS}><office:styles><style:style style:name="Standard" style:family="paragraph"/>'
     '</office:styles></office:document-styles>', D),
    ("content.xml", content, D),
    ("META-INF/manifest.xml", '<?xml version="1.0" encoding="UTF-8"?>\n'
     '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
     '<manifest:file-entry manifest:full-path="/" manifest:version="1.3" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
     '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
     '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
     '<manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/>'
     '</manifest:manifest>', D),
])
