// Column widths of the list tables. A header must fit its column on one line, and the
// operation column, fixed on the right, must hold all of its icons; what does not fit the
// window scrolls sideways.

// Header text of the table (14 px, bold): a CJK or full-width character takes about its font
// size, any other about 9 px; the cell pads 12 px on each side, the borders and the sort
// arrows (when sortable) come on top.
const WIDE = /[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]/u

export function textWidth(text) {
  let w = 0
  for (const ch of String(text || '')) w += WIDE.test(ch) ? 14 : 9
  return w
}

// The least width of a column titled `label`; `atLeast` a width the page wants anyway.
export function headerWidth(label, { sortable = false, atLeast = 0 } = {}) {
  return Math.max(atLeast, Math.ceil(textWidth(label) + 24 + 8 + (sortable ? 24 : 0)))
}

// The operation column: `icons` icon-only link buttons (a 14 px icon in 2 px padding and a
// 1 px border: 20 px) or `texts` captioned ones (the same plus 6 px and the caption), 12 px
// apart, inside the cell's padding, on one line; never narrower than its header "操作".
export function operationWidth({ icons = 0, texts = [] } = {}) {
  const items = icons + texts.length
  if (!items) return headerWidth('操作')
  const content = icons * 20 + texts.reduce((w, t) => w + 20 + 6 + textWidth(t), 0) + (items - 1) * 12
  return Math.max(headerWidth('操作'), content + 24 + 8)
}
