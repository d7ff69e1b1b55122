#!/usr/bin/python3
"""Prints openpyxl's view of the first sheet of a workbook as JSON (for the tests)."""
import json
import sys

import openpyxl


def color(c):
    if c is None or c.rgb is None or not isinstance(c.rgb, str):
        return None
    return c.rgb[-6:].upper()


try:
    wb = openpyxl.load_workbook(sys.argv[1])
except Exception as e:  # the test reports the text
    print("load failed: %r" % e)
    sys.exit(0)
ws = wb.worksheets[0]
cells = []
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        cells.append({
            "ref": c.coordinate,
            "value": c.value if isinstance(c.value, (str, int, float, bool)) or c.value is None
            else str(c.value),
            "type": c.data_type,
            "bold": bool(c.font.b),
            "size": c.font.sz,
            "font": color(c.font.color),
            "fill": color(c.fill.fgColor) if c.fill.fill_type == "solid" else None,
            "h": c.alignment.horizontal,
            "v": c.alignment.vertical,
            "border": color(c.border.left.color) if c.border.left.style == "thin" else None,
        })
print(json.dumps({
    "sheet": ws.title,
    "cells": cells,
    "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
    "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
    "merged": [str(r) for r in ws.merged_cells.ranges],
}, ensure_ascii=False))
