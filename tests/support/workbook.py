#!/usr/bin/python3
"""Workbooks for the import tests, and a look into exported ones, through openpyxl.

  workbook.py write CELLS.json OUT.xlsx  CELLS: by reference, {"A1": "民族类型", "A2": "汉族"},
                                         or rows from row 1, [["用户账号", "用户昵称"], ["a", "b"]]
                                         (null leaves a cell of a row out)
  workbook.py widths IN.xlsx             prints {"A": 20.0, ...} of the first sheet
  workbook.py red IN.xlsx                prints the titles of row 1 whose font is red
  workbook.py cells IN.xlsx              prints the values of the first sheet as rows of lists
                                         (None for an empty cell; numbers stay numbers)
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
    if isinstance(cells, dict):
        for ref, value in cells.items():
            ws[ref] = value
    else:
        for r, row in enumerate(cells, start=1):
            for c, value in enumerate(row, start=1):
                if value is not None:
                    ws.cell(row=r, column=c, value=value)
    wb.save(sys.argv[3])
elif sys.argv[1] == "widths":
    ws = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
    print(json.dumps({k: d.width for k, d in ws.column_dimensions.items() if d.width}))
elif sys.argv[1] == "red":
    ws = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
    red = []
    for cell in ws[1]:
        rgb = cell.font.color.rgb if cell.font and cell.font.color else None
        if isinstance(rgb, str) and rgb.upper().endswith("FF0000"):
            red.append(cell.value)
    print(json.dumps(red, ensure_ascii=False))
elif sys.argv[1] == "cells":
    ws = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
    print(json.dumps([list(r) for r in ws.iter_rows(values_only=True)], ensure_ascii=False))
elif sys.argv[1] == "sheet":
    part = "xl/worksheets/sheet1.xml"
    with zipfile.ZipFile(sys.argv[2]) as src, zipfile.ZipFile(sys.argv[4], "w") as out:
        for item in src.infolist():
            if item.filename != part:
                out.writestr(item, src.read(item.filename))
            elif sys.argv[3] != "-":
                with open(sys.argv[3], "rb") as f:
                    out.writestr(item, f.read())
