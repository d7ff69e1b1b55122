// The options of the three chart kinds the application draws: "ring" (a pie with a hole),
// "rose" (a pie whose radius follows the value) and "bar". Rows are { name, <value> } as the
// statistics routes answer them; `value` names the field drawn ("count" unless given) and
// `unit` is written after each value in the labels and tooltips ("%" for percentages).

export const EMPTY_SLICE = '暂无数据'
// More bars than this get their names turned so that they do not overlap.
export const BARS_UPRIGHT = 6
export const BAR_LABEL_ROTATE = 30

const PALETTE = ['#5470c6', '#91cc75', '#fac858', '#ee6666', '#73c0de', '#3ba272', '#fc8452', '#9a60b4', '#ea7ccc']

// Values with at most two decimals; anything that does not read as a number counts 0.
function valueOf(row, field) {
  const n = Number(row && row[field])
  return Number.isFinite(n) ? Math.round(n * 100) / 100 : 0
}

function nameOf(row) {
  const name = row && row.name
  return name === undefined || name === null ? '' : String(name)
}

// Roughly how wide a label is drawn at 12 px: a CJK character takes its full size, any other
// about half.
export function labelWidth(text) {
  let w = 0
  for (const ch of String(text)) w += /[\u0000-\u00ff]/.test(ch) ? 7 : 12
  return w
}

function pieOption(rows, { value, unit, rose, compact }) {
  const empty = rows.length === 0
  const data = empty
    ? [{ name: EMPTY_SLICE, value: 0, itemStyle: { color: '#dcdfe6' } }]
    : rows.map((r) => ({ name: nameOf(r), value: valueOf(r, value) }))
  return {
    tooltip: { trigger: 'item', formatter: empty ? '{b}' : `{b}: {c}${unit} ({d}%)` },
    legend: { type: 'scroll', bottom: 0, data: data.map((d) => d.name) },
    series: [
      {
        type: 'pie',
        // A small panel draws a smaller pie, leaving room around it for whole labels.
        radius: compact ? (rose ? ['12%', '48%'] : ['30%', '48%']) : rose ? ['15%', '65%'] : ['40%', '65%'],
        center: ['50%', '50%'],
        roseType: rose ? 'radius' : undefined,
        stillShowZeroSum: true,
        avoidLabelOverlap: true,
        // A label that does not fit beside the pie is wrapped, never cut to "...".
        label: { show: true, formatter: empty ? '{b}' : `{b}: {c}${unit}`, overflow: 'break' },
        labelLine: compact ? { length: 8, length2: 6 } : undefined,
        data
      }
    ]
  }
}

// Whether the bar names are turned: more than BARS_UPRIGHT bars, or (with the panel's width
// known) a name wider than its bar's share of the axis. Turned names stand steeper where even
// a line of text has no room.
export function barLabelRotation(names, width) {
  if (names.length > BARS_UPRIGHT) return BAR_LABEL_ROTATE
  if (!width || !names.length) return 0
  const slot = (width - 80) / names.length
  const widest = Math.max(...names.map(labelWidth))
  if (widest + 8 <= slot) return 0
  return slot >= 28 ? BAR_LABEL_ROTATE : 90
}

function barOption(rows, { value, unit, width }) {
  const names = rows.map(nameOf)
  const rotate = barLabelRotation(names, width)
  const turned = rotate !== 0
  return {
    tooltip: { trigger: 'axis', axisPointer: { type: 'shadow' }, valueFormatter: (v) => `${v}${unit}` },
    grid: { left: 40, right: 20, top: 50, bottom: turned ? 70 : 30, containLabel: true },
    xAxis: {
      type: 'category',
      data: names,
      axisLabel: { interval: 0, rotate }
    },
    yAxis: { type: 'value', minInterval: 1 },
    series: [
      {
        type: 'bar',
        barMaxWidth: 40,
        label: { show: true, position: 'top', formatter: `{c}${unit}` },
        data: rows.map((r) => valueOf(r, value))
      }
    ]
  }
}

// The whole option of one chart; `aria` stays on so that the container's aria-label tells the
// chart's names and values.
// `width` is the panel's width in px (0: unknown) and `compact` draws a pie for a small panel.
export function chartOption(kind, { title = '', rows, value = 'count', unit = '', width = 0, compact = false } = {}) {
  const list = Array.isArray(rows) ? rows : []
  const body = kind === 'bar'
    ? barOption(list, { value, unit, width })
    : pieOption(list, { value, unit, rose: kind === 'rose', compact })
  return {
    color: PALETTE,
    // A bar's values are (category index, value); the description names the category already,
    // so it tells the value alone ("综合部的数据是6", not "0，6").
    aria: kind === 'bar' ? { enabled: true, label: { data: { excludeDimensionId: [0] } } } : { enabled: true },
    title: { text: title, left: 'center', top: 4, textStyle: { fontSize: 15 } },
    ...body
  }
}
