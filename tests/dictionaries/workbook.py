#!/usr/bin/python3
"""Workbooks for the dictionary import tests, and a look into exported ones, through openpyxl.

  workbook.py write SPEC.json OUT.xlsx   SPEC: {"A1": "民族类型", "A2": "汉族", ...}
  workbook.py widths IN.xlsx             prints {"A": 20.0, ...} of the first sheet
"""
import json
import sys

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
