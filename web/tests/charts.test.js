import { describe, it, expect, vi } from 'vitest'
import { chartOption, EMPTY_SLICE, BARS_UPRIGHT, BAR_LABEL_ROTATE, barLabelRotation, labelWidth } from '@/components/ChartPanel/options'
import { statChoices } from '@/views/chart/choices'
import { sideBySide, savePicture } from '@/views/chart/snapshot'

const bars = (n) => Array.from({ length: n }, (_, i) => ({ name: '部门' + i, count: i + 1 }))

describe('chart options', () => {
  it.each([
    [1, 0],
    [BARS_UPRIGHT, 0],
    [BARS_UPRIGHT + 1, BAR_LABEL_ROTATE],
    [12, BAR_LABEL_ROTATE]
  ])('%i bars turn their names by %i degrees, every name shown', (n, rotate) => {
    const o = chartOption('bar', { rows: bars(n) })
    expect(o.xAxis.axisLabel.rotate).toBe(rotate)
    expect(o.xAxis.axisLabel.interval).toBe(0)
    expect(o.xAxis.data).toHaveLength(n)
    expect(o.series[0].data).toEqual(bars(n).map((b) => b.count))
    expect(o.series[0].label.show).toBe(true)
  })

  it.each(['ring', 'rose'])('an empty %s chart is one grey "暂无数据" slice', (kind) => {
    for (const rows of [[], null, undefined]) {
      const o = chartOption(kind, { title: '人员学历分布', rows })
      expect(o.series[0].data).toEqual([expect.objectContaining({ name: EMPTY_SLICE, value: 0 })])
      expect(o.series[0].stillShowZeroSum).toBe(true)
      expect(o.legend.data).toEqual([EMPTY_SLICE])
      // the label names the slice without a meaningless 0
      expect(o.series[0].label.formatter).toBe('{b}')
    }
  })

  it('an empty bar chart has no bars, not a placeholder bar', () => {
    const o = chartOption('bar', { rows: [] })
    expect(o.xAxis.data).toEqual([])
    expect(o.series[0].data).toEqual([])
  })

  it('ring, rose and bar differ where they should and all keep aria on', () => {
    const rows = [{ name: '男', count: 3 }, { name: '女', count: 2 }]
    const ring = chartOption('ring', { title: '人员性别分布', rows })
    const rose = chartOption('rose', { rows })
    const bar = chartOption('bar', { rows })
    expect(ring.series[0]).toMatchObject({ type: 'pie', roseType: undefined })
    expect(ring.series[0].radius[0]).not.toBe('0%')
    expect(rose.series[0]).toMatchObject({ type: 'pie', roseType: 'radius' })
    expect(bar.series[0].type).toBe('bar')
    for (const o of [ring, rose, bar]) expect(o.aria.enabled).toBe(true)
    expect(ring.title.text).toBe('人员性别分布')
    expect(ring.series[0].data).toEqual([{ name: '男', value: 3 }, { name: '女', value: 2 }])
  })

  it('draws the named value field with two decimals and its unit; bad values count 0', () => {
    const rows = [
      { name: '男', count: 2, percentage: 66.666666 },
      { name: '女', count: 1, percentage: 'x' },
      { name: null, count: 0, percentage: 0 }
    ]
    const o = chartOption('ring', { rows, value: 'percentage', unit: '%' })
    expect(o.series[0].data).toEqual([
      { name: '男', value: 66.67 },
      { name: '女', value: 0 },
      { name: '', value: 0 }
    ])
    expect(o.series[0].label.formatter).toBe('{b}: {c}%')
  })
})

describe('statistic choices of the charts page', () => {
  it('offers the titled fields in their fixed order, then the age bands', () => {
    const columns = [
      { fieldName: 'bdwgl', fName: '本单位工龄' },
      { fieldName: 'name', fName: '姓名' },
      { fieldName: 'nation', fName: '民族' },
      { fieldName: 'sex', fName: '性别' },
      { fieldName: 'marriage', fName: '  ' },
      { fieldName: 'hksfgk', fName: '户口挂靠' }
    ]
    expect(statChoices(columns)).toEqual([
      { type: 'sex', label: '按 性别' },
      { type: 'nation', label: '按 民族' },
      { type: 'hksfgk', label: '按 户口挂靠' },
      { type: 'bdwgl', label: '按 本单位工龄' },
      { type: 'nl', label: '按 年龄' }
    ])
  })

  it('without column titles only the age bands remain', () => {
    expect(statChoices(null)).toEqual([{ type: 'nl', label: '按 年龄' }])
  })
})

describe('chart snapshot', () => {
  it('lays the pictures side by side, tops aligned', () => {
    expect(sideBySide([{ width: 400, height: 300 }, { width: 500, height: 200 }], 20)).toEqual({
      width: 920,
      height: 300,
      places: [
        { x: 0, y: 0, width: 400, height: 300 },
        { x: 420, y: 0, width: 500, height: 200 }
      ]
    })
    expect(sideBySide([{ width: 400, height: 300 }], 20).width).toBe(400)
  })

  it('saves through the save dialog, or shows a blob: address in a new window', async () => {
    const blob = new Blob(['png'], { type: 'image/png' })
    const written = []
    const withDialog = {
      showSaveFilePicker: vi.fn().mockResolvedValue({
        createWritable: async () => ({ write: async (b) => written.push(b), close: async () => {} })
      })
    }
    expect(await savePicture(blob, 'a.png', withDialog)).toBe('saved')
    expect(withDialog.showSaveFilePicker.mock.calls[0][0].suggestedName).toBe('a.png')
    expect(written).toEqual([blob])

    const cancelled = { showSaveFilePicker: vi.fn().mockRejectedValue(Object.assign(new Error('x'), { name: 'AbortError' })), open: vi.fn() }
    expect(await savePicture(blob, 'a.png', cancelled)).toBe('cancelled')
    expect(cancelled.open).not.toHaveBeenCalled()

    vi.useFakeTimers()
    const plain = { open: vi.fn(), URL: { createObjectURL: vi.fn(() => 'blob:http://pc1/1'), revokeObjectURL: vi.fn() } }
    expect(await savePicture(blob, 'a.png', plain)).toBe('shown')
    expect(plain.open).toHaveBeenCalledWith('blob:http://pc1/1', '_blank')
    vi.runAllTimers()
    expect(plain.URL.revokeObjectURL).toHaveBeenCalledWith('blob:http://pc1/1')
    vi.useRealTimers()
  })
})

describe('chart labels with room for their whole text', () => {
  const DEPARTMENTS = ['财务部', '人力资源部', '技术中心', '综合办公室', '市场营销部']
  it.each([
    ['short names in a wide panel stand upright', ['男', '女'], 400, 0],
    ['long names in a narrow panel are turned', DEPARTMENTS, 330, BAR_LABEL_ROTATE],
    ['long names in a wide panel stand upright', DEPARTMENTS, 1200, 0],
    ['no room even for a line: upright text turned steep', DEPARTMENTS, 180, 90],
    ['more than six bars are turned whatever the width', Array.from({ length: 7 }, (_, i) => 'D' + i), 2000, BAR_LABEL_ROTATE],
    ['an unknown width keeps the count rule', DEPARTMENTS, 0, 0]
  ])('%s', (_, names, width, rotate) => {
    expect(barLabelRotation(names, width)).toBe(rotate)
    const o = chartOption('bar', { rows: names.map((name) => ({ name, count: 1 })), width })
    expect(o.xAxis.axisLabel.rotate).toBe(rotate)
  })
  it('measures CJK text at full size and other text at about half', () => {
    expect(labelWidth('技术中心')).toBe(48)
    expect(labelWidth('ab')).toBe(14)
  })
  it.each(['ring', 'rose'])('%s labels wrap instead of being cut, and a compact pie leaves them room', (kind) => {
    const rows = [{ name: '硕士研究生及以上', count: 3 }, { name: '高中', count: 1 }]
    const big = chartOption(kind, { rows })
    const small = chartOption(kind, { rows, compact: true })
    expect(big.series[0].label.overflow).toBe('break')
    expect(small.series[0].label.overflow).toBe('break')
    expect(parseInt(small.series[0].radius[1])).toBeLessThan(parseInt(big.series[0].radius[1]))
  })
})
