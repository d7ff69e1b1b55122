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

function pieOption(rows, { value, unit, rose }) {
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
        radius: rose ? ['15%', '65%'] : ['40%', '65%'],
        center: ['50%', '50%'],
        roseType: rose ? 'radius' : undefined,
        stillShowZeroSum: true,
        avoidLabelOverlap: true,
        label: { show: true, formatter: empty ? '{b}' : `{b}: {c}${unit}` },
        data
      }
    ]
  }
}

function barOption(rows, { value, unit }) {
  const turned = rows.length > BARS_UPRIGHT
  return {
    tooltip: { trigger: 'axis', axisPointer: { type: 'shadow' }, valueFormatter: (v) => `${v}${unit}` },
    grid: { left: 40, right: 20, top: 50, bottom: turned ? 70 : 30, containLabel: true },
    xAxis: {
      type: 'category',
      data: rows.map(nameOf),
      axisLabel: { interval: 0, rotate: turned ? BAR_LABEL_ROTATE : 0 }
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
export function chartOption(kind, { title = '', rows, value = 'count', unit = '' } = {}) {
  const list = Array.isArray(rows) ? rows : []
  const body = kind === 'bar' ? barOption(list, { value, unit }) : pieOption(list, { value, unit, rose: kind === 'rose' })
  return {
    color: PALETTE,
    // A bar's values are (category index, value); the description names the category already,
    // so it tells the value alone ("综合部的数据是6", not "0，6").
    aria: kind === 'bar' ? { enabled: true, label: { data: { excludeDimensionId: [0] } } } : { enabled: true },
    title: { text: title, left: 'center', top: 4, textStyle: { fontSize: 15 } },
    ...body
  }
}
