#!/usr/bin/python3
"""Writes the reader's fixture workbooks into the folder given as the only argument.

Ordinary workbooks come from openpyxl; parts openpyxl cannot write (inline and rich strings,
phonetic runs, cached formula values, escapes, odd sheet order) are assembled by hand with
zipfile, so that none of them comes from our own writer.
"""
import datetime
import os
import sys
import zipfile

import openpyxl
from openpyxl.styles import Font

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


# --- openpyxl: shared strings, numbers, a date, booleans, a sparse layout -------------------
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "人员"
ws["A1"] = "姓名"
ws["B1"] = "金额"
ws["C1"] = "入职日期"
ws["D1"] = "在职"
ws["A2"] = "张三"
ws["B2"] = 1234.5
ws["C2"] = datetime.datetime(2023, 3, 15)
ws["C2"].number_format = "yyyy-mm-dd"
ws["D2"] = True
ws["A3"] = "  李四 "
ws["B3"] = 42
ws["D3"] = False
# Row 4 left out; row 5 has values in B and D only.
ws["B5"] = "乙"
ws["D5"] = "丁"
# Styled cells without values after the data: not rows of the sheet.
ws["A9"].font = Font(bold=True)
ws["C12"].font = Font(bold=True)
second = wb.create_sheet("第二页")
second["A1"] = "not me"
wb.save(path("basic.xlsx"))

# --- openpyxl: a sheet whose only values lie far right and far down -------------------------
wb = openpyxl.Workbook()
ws = wb.active
ws["AA1"] = "右"
ws.cell(row=70000, column=2, value="下")
wb.save(path("far.xlsx"))

# --- openpyxl: import workbooks -------------------------------------------------------------
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "文化程度"
ws["B1"] = "文化程度"  # a second column of the same title is ignored
ws["A2"] = "大专"
ws["A4"] = "<b>本科</b>"
ws["B4"] = "ignored"
ws["A5"] = "\u3000 "
ws["A6"] = " 硕士"
ws["A9"].font = Font(bold=True)
wb.save(path("import-dict.xlsx"))

wb = openpyxl.Workbook()
ws = wb.active
ws.append([" 用户账号 ", "用户昵称", "性别", "用户昵称 "])
ws.append(["zhang", "旧昵称", "男", "张三"])
ws.append([" ", None, "\t", None])
ws.append(["li", None, "F", "李四"])
wb.save(path("import-user.xlsx"))

# --- by hand --------------------------------------------------------------------------------
CT = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
</Types>"""
ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="%s"/>
</Relationships>"""
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


def package(name, parts, workbook_target="xl/workbook.xml", compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path(name), "w", compression) as z:
        z.writestr("[Content_Types].xml", CT)
        z.writestr("_rels/.rels", ROOT_RELS % workbook_target)
        for part_name, text in parts.items():
            z.writestr(part_name, text)


# The sheet list names sheet2.xml first (through an absolute target); sheet1.xml is a decoy.
WORKBOOK = """<?xml version="1.0" encoding="UTF-8"?>
<workbook %s><sheets>
<sheet name="数据" sheetId="7" r:id="rId9"/>
<sheet name="decoy" sheetId="1" r:id="rId1"/>
</sheets></workbook>""" % NS
WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="%sworksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId9" Type="%sworksheet" Target="/xl/worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="%ssharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId4" Type="%shyperlink" Target="http://127.0.0.1/" TargetMode="External"/>
</Relationships>""" % (REL, REL, REL, REL)
SST = """<?xml version="1.0" encoding="UTF-8"?>
<sst %s count="4" uniqueCount="4">
<si><t>plain</t></si>
<si><r><rPr><b/></rPr><t>粗</t></r><r><t xml:space="preserve"> 体 </t></r></si>
<si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh><phoneticPr fontId="1"/></si>
<si><t>a_x000D__x000A_b _x005F_x0041_ _xD83D__xDE00_ _xd800_</t></si>
</sst>""" % NS
SHEET2 = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet %s><dimension ref="A1:H4"/><sheetData>
<row r="1">
 <c r="A1" t="s"><v>0</v></c>
 <c r="B1" t="s"><v>1</v></c>
 <c r="C1" t="s"><v>2</v></c>
 <c r="D1" t="s"><v>3</v></c>
</row>
<row r="2">
 <c r="A2" t="inlineStr"><is><t>inline</t></is></c>
 <c r="B2" t="inlineStr"><is><r><t>ri</t></r><r><rPr><i/></rPr><t>ch</t></r><rPh sb="0" eb="1"><t>skip</t></rPh></is></c>
 <c r="C2" t="str"><f>A2&amp;"!"</f><v>inline!</v></c>
 <c r="D2"><f>1+1</f><v>2</v></c>
 <c r="E2" t="b"><v>1</v></c>
 <c r="F2" t="e"><f>1/0</f><v>#DIV/0!</v></c>
 <c r="G2"><v>1.5E-3</v></c>
 <c r="H2" t="inlineStr"><is><t>tab_x0009_end</t></is></c>
</row>
<row r="4"><c t="inlineStr"><is><t>no ref A</t></is></c><c t="inlineStr"><is><t>no ref B</t></is></c><c r="D4" s="3"/></row>
<row r="6"><c r="A6" s="1"/></row>
</sheetData></worksheet>""" % NS
SHEET1 = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>decoy</t></is></c></row>
</sheetData></worksheet>""" % NS
package("handmade.xlsx", {
    "xl/workbook.xml": WORKBOOK,
    "xl/_rels/workbook.xml.rels": WORKBOOK_RELS,
    "xl/sharedStrings.xml": SST,
    "xl/worksheets/sheet1.xml": SHEET1,
    "xl/worksheets/sheet2.xml": SHEET2,
})

# Prefixed elements and a workbook outside xl/, as some writers produce.
PREFIXED = """<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>prefixed</x:t></x:is></x:c></x:row>
</x:sheetData></x:worksheet>"""
package("prefixed.xlsx", {
    "book/wb.xml": """<?xml version="1.0"?><x:workbook
      xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
      xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
      <x:sheets><x:sheet name="P" sheetId="1" rel:id="s1"/></x:sheets></x:workbook>""",
    "book/_rels/wb.xml.rels": """<?xml version="1.0"?>
      <Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
      <Relationship Id="s1" Type="%sworksheet" Target="../sheets/s.xml"/></Relationships>""" % REL,
    "sheets/s.xml": PREFIXED,
}, workbook_target="/book/wb.xml")

# An entity expansion attack in a sheet.
package("entities.xlsx", {
    "xl/workbook.xml": WORKBOOK.replace('r:id="rId9"', 'r:id="rId1"'),
    "xl/_rels/workbook.xml.rels": WORKBOOK_RELS,
    "xl/worksheets/sheet1.xml": """<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>
<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c></row>
</sheetData></worksheet>""" % NS,
})

# A zip bomb: 64 MiB of rows squeezed into a small archive.
ROW = '<row><c t="inlineStr"><is><t>x</t></is></c></row>'
bomb_rows = ROW * ((64 << 20) // len(ROW))
package("bomb.xlsx", {
    "xl/workbook.xml": WORKBOOK.replace('r:id="rId9"', 'r:id="rId1"'),
    "xl/_rels/workbook.xml.rels": WORKBOOK_RELS,
    "xl/worksheets/sheet1.xml": "<worksheet %s><sheetData>%s</sheetData></worksheet>" % (NS, bomb_rows),
})

# The same bomb with its declared sizes rewritten to 100 bytes, so only the streamed count
# can stop it.
with open(path("bomb.xlsx"), "rb") as f:
    data = bytearray(f.read())
with zipfile.ZipFile(path("bomb.xlsx")) as z:
    info = z.getinfo("xl/worksheets/sheet1.xml")
    real = info.file_size
local = info.header_offset
assert data[local:local + 4] == b"PK\x03\x04"
data[local + 22:local + 26] = (100).to_bytes(4, "little")
pos = 0
while True:
    pos = data.find(b"PK\x01\x02", pos)
    if pos < 0:
        break
    name_len = int.from_bytes(data[pos + 28:pos + 30], "little")
    if data[pos + 46:pos + 46 + name_len] == b"xl/worksheets/sheet1.xml":
        data[pos + 24:pos + 28] = (100).to_bytes(4, "little")
    pos += 4
with open(path("lying-bomb.xlsx"), "wb") as f:
    f.write(data)

# Shared-string amplification: one row naming a 1 MB shared string 2,000 times.
package("amplify.xlsx", {
    "xl/workbook.xml": WORKBOOK.replace('r:id="rId9"', 'r:id="rId1"'),
    "xl/_rels/workbook.xml.rels": WORKBOOK_RELS,
    "xl/sharedStrings.xml": "<sst %s><si><t>%s</t></si></sst>" % (NS, "y" * 1000000),
    "xl/worksheets/sheet1.xml": "<worksheet %s><sheetData><row>%s</row></sheetData></worksheet>"
    % (NS, '<c t="s"><v>0</v></c>' * 2000),
})

# An archive whose end record claims 60,000 entries; libzip is never asked to list them.
with open(path("handmade.xlsx"), "rb") as f:
    data = bytearray(f.read())
eocd = data.rfind(b"PK\x05\x06")
data[eocd + 8:eocd + 12] = (60000).to_bytes(2, "little") * 2
with open(path("many-entries.xlsx"), "wb") as f:
    f.write(data)

# Not workbooks.
with open(path("legacy.xls"), "wb") as f:
    f.write(bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + b"\0" * 504)
with open(path("text.xlsx"), "wb") as f:
    f.write("姓名,金额\n张三,1\n".encode())
with zipfile.ZipFile(path("nobook.xlsx"), "w") as z:
    z.writestr("readme.txt", "just a zip")
