#!/usr/bin/python3
"""Workbooks for the user import tests, and the title fonts of exported ones, through openpyxl.

  workbook.py write SPEC.json OUT.xlsx   SPEC: [["用户账号", "用户昵称"], ["a", "b"], ...]
                                         (row 1 first; null leaves a cell out)
  workbook.py red IN.xlsx                prints the titles of row 1 whose font is red
  workbook.py sheet IN.xlsx XML OUT.xlsx the workbook with its sheet part replaced by the
                                         bytes of the file XML, or left out when XML is "-"
"""
import json
import sys
import zipfile

import openpyxl

if sys.argv[1] == "write":
    with open(sys.argv[2], encoding="utf-8") as f:
        rows = json.load(f)
    wb = openpyxl.Workbook()
    ws = wb.active
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row, start=1):
            if value is not None:
                ws.cell(row=r, column=c, value=value)
    wb.save(sys.argv[3])
elif sys.argv[1] == "red":
    ws = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
    red = []
    for cell in ws[1]:
        rgb = cell.font.color.rgb if cell.font and cell.font.color else None
        if isinstance(rgb, str) and rgb.upper().endswith("FF0000"):
            red.append(cell.value)
    print(json.dumps(red, ensure_ascii=False))
elif sys.argv[1] == "sheet":
    part = "xl/worksheets/sheet1.xml"
    with zipfile.ZipFile(sys.argv[2]) as src, zipfile.ZipFile(sys.argv[4], "w") as out:
        for item in src.infolist():
            if item.filename != part:
                out.writestr(item, src.read(item.filename))
            elif sys.argv[3] != "-":
                with open(sys.argv[3], "rb") as f:
                    out.writestr(item, f.read())
