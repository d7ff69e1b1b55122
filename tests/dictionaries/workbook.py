#!/usr/bin/python3
"""Workbooks for the dictionary import tests, and a look into exported ones, through openpyxl.

  workbook.py write SPEC.json OUT.xlsx   SPEC: {"A1": "民族类型", "A2": "汉族", ...}
  workbook.py widths IN.xlsx             prints {"A": 20.0, ...} of the first sheet
  workbook.py sheet IN.xlsx XML OUT.xlsx the workbook with its sheet part replaced by the
                                         bytes of the file XML, or left out when XML is "-"
"""
import json
import sys
import zipfile

import openpyxl

if sys.argv[1] == "write":
    with open(sys.argv[2], encoding="utf-8") as f:
        cells = json.load(f)
    wb = openpyxl.Workbook()
    ws = wb.active
    for ref, value in cells.items():
        ws[ref] = value
    wb.save(sys.argv[3])
elif sys.argv[1] == "widths":
    ws = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
    print(json.dumps({k: d.width for k, d in ws.column_dimensions.items() if d.width}))
elif sys.argv[1] == "sheet":
    part = "xl/worksheets/sheet1.xml"
    with zipfile.ZipFile(sys.argv[2]) as src, zipfile.ZipFile(sys.argv[4], "w") as out:
        for item in src.infolist():
            if item.filename != part:
                out.writestr(item, src.read(item.filename))
            elif sys.argv[3] != "-":
                with open(sys.argv[3], "rb") as f:
                    out.writestr(item, f.read())
