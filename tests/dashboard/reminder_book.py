#!/usr/bin/python3
"""A reminder workbook as openpyxl reads it, printed as JSON.

  reminder_book.py IN.xlsx   prints {"sheets": [...], "rows": [[value, ...], ...],
                             "types": [[openpyxl data type, ...], ...], "widths": {"A": 15.0},
                             "titleHeight": 22.0, "title": {...}, "data": {...}}
"""
import json
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]


def style(cell):
    fill = cell.fill.fgColor.rgb if cell.fill and cell.fill.fill_type == "solid" else None
    return {
        "bold": bool(cell.font.b),
        "size": cell.font.sz,
        "fill": fill if isinstance(fill, str) else None,
        "h": cell.alignment.horizontal,
        "v": cell.alignment.vertical,
    }


rows = [[c.value for c in row] for row in ws.iter_rows()]
types = [[c.data_type for c in row] for row in ws.iter_rows()]
print(json.dumps({
    "sheets": wb.sheetnames,
    "rows": rows,
    "types": types,
    "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.width},
    "titleHeight": ws.row_dimensions[1].height,
    "title": style(ws.cell(row=1, column=1)),
    "data": style(ws.cell(row=2, column=1)) if ws.max_row > 1 else None,
}, ensure_ascii=False, default=str))
