import { describe, it, expect, beforeEach, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import {
  PRINT_KINDS,
  settingsKeyOf,
  columnsKeyOf,
  loadPrintSettings,
  savePrintSettings,
  withDefaultPageSettings,
  withAllColumnsShown,
  printDocument,
  printRows
} from '@/utils/printSettings'
import PrintSettingsDialog from '@/components/PrintSettingsDialog/index.vue'

const DEFAULTS = { orientation: 'portrait', titleFontSize: 16, contentFontSize: 11, showPrintTime: false, showRecordCount: false }
const COLUMNS = [
  { field: 'bid', title: '编号', width: 120 },
  { field: 'name', title: '姓名' },
  { field: 'leaveType', title: '请假类型', width: 33 }
]

beforeEach(() => localStorage.clear())

describe('print settings storage keys', () => {
  it.each([
    ...PRINT_KINDS.map((k) => [k, `${k}-print-settings`, `${k}-print-col-settings`]),
    ['labor-print-settings-renewal', 'labor-print-settings-renewal', 'labor-print-col-settings'],
    ['labor-print-settings-termination', 'labor-print-settings-termination', 'labor-print-col-settings']
  ])('%s', (kindOrKey, settingsKey, columnsKey) => {
    expect(settingsKeyOf(kindOrKey)).toBe(settingsKey)
    expect(columnsKeyOf(kindOrKey)).toBe(columnsKey)
  })
})

describe('loading print settings', () => {
  it('gives the defaults and the page widths (80 without one, brought into range) when nothing is stored', () => {
    expect(loadPrintSettings('leave', COLUMNS)).toEqual({
      ...DEFAULTS,
      columns: [
        { field: 'bid', title: '编号', show: true, width: 120 },
        { field: 'name', title: '姓名', show: true, width: 80 },
        { field: 'leaveType', title: '请假类型', show: true, width: 50 }
      ]
    })
  })

  it.each([
    ['corrupt JSON', '{"orientation":', DEFAULTS],
    ['a JSON array', '[1,2]', DEFAULTS],
    ['JSON null', 'null', DEFAULTS],
    ['values above the ranges', '{"orientation":"landscape","titleFontSize":99,"contentFontSize":40,"showPrintTime":true}', { ...DEFAULTS, orientation: 'landscape', titleFontSize: 32, contentFontSize: 16, showPrintTime: true }],
    ['values below the ranges', '{"titleFontSize":1,"contentFontSize":-3}', { ...DEFAULTS, titleFontSize: 12, contentFontSize: 8 }],
    ['numbers as text, fractions', '{"titleFontSize":"20","contentFontSize":9.6}', { ...DEFAULTS, titleFontSize: 20, contentFontSize: 10 }],
    ['wrong types', '{"orientation":"sideways","titleFontSize":"big","contentFontSize":null,"showPrintTime":"yes","showRecordCount":1}', DEFAULTS]
  ])('page settings from %s', (_, text, expected) => {
    localStorage.setItem('partyfee-print-settings', text)
    const { columns, ...page } = loadPrintSettings('partyfee', [])
    expect(page).toEqual(expected)
    expect(columns).toEqual([])
  })

  it('reads stored columns by field, clamps and steps their widths, defaults the fields storage lacks', () => {
    localStorage.setItem(
      'leave-print-col-settings',
      JSON.stringify({ bid: { show: false, width: 1000 }, leaveType: { show: 'no', width: 144 }, gone: { show: false, width: 90 } })
    )
    expect(loadPrintSettings('leave', COLUMNS).columns).toEqual([
      { field: 'bid', title: '编号', show: false, width: 300 },
      { field: 'name', title: '姓名', show: true, width: 80 },
      { field: 'leaveType', title: '请假类型', show: true, width: 140 }
    ])
  })

  it.each([['not json'], ['[{"field":"bid","show":false}]'], ['{"bid":"hidden","name":null}']])('survives stored columns %s', (text) => {
    localStorage.setItem('leave-print-col-settings', text)
    expect(loadPrintSettings('leave', COLUMNS).columns.map((c) => [c.show, c.width])).toEqual([[true, 120], [true, 80], [true, 50]])
  })
})

describe('saving and resetting print settings', () => {
  it('stores what it loads back, keeps column entries of other reports of the kind', () => {
    localStorage.setItem('labor-print-col-settings', JSON.stringify({ reason: { show: false, width: 200 } }))
    const s = loadPrintSettings('labor-print-settings-renewal', COLUMNS)
    s.orientation = 'landscape'
    s.titleFontSize = 40
    s.columns[1] = { ...s.columns[1], show: false, width: 113 }
    const saved = savePrintSettings('labor-print-settings-renewal', s)
    expect(saved.titleFontSize).toBe(32)
    expect(saved.columns[1]).toEqual({ field: 'name', title: '姓名', show: false, width: 110 })
    expect(loadPrintSettings('labor-print-settings-renewal', COLUMNS)).toEqual(saved)
    expect(JSON.parse(localStorage.getItem('labor-print-col-settings')).reason).toEqual({ show: false, width: 200 })
    expect(localStorage.getItem('labor-print-settings')).toBeNull()
  })

  it('"使用默认设置" resets the page settings only, "重置列设置" shows every column again', () => {
    const s = {
      orientation: 'landscape',
      titleFontSize: 30,
      contentFontSize: 15,
      showPrintTime: true,
      showRecordCount: true,
      columns: [{ field: 'bid', title: '编号', show: false, width: 150 }]
    }
    expect(withDefaultPageSettings(s)).toEqual({ ...DEFAULTS, columns: s.columns })
    expect(withAllColumnsShown(s)).toEqual({ ...s, columns: [{ field: 'bid', title: '编号', show: true, width: 150 }] })
  })

  it('the dialog loads the page columns when opened and stores and hands over the settings on confirm', async () => {
    localStorage.setItem('leave-print-settings', JSON.stringify({ titleFontSize: 20 }))
    const stubs = Object.fromEntries(
      ['el-dialog', 'el-form', 'el-form-item', 'el-radio-group', 'el-radio', 'el-input-number', 'el-checkbox', 'el-table', 'el-table-column', 'el-button'].map((n) => [n, true])
    )
    const w = mount(PrintSettingsDialog, { props: { kind: 'leave', columns: COLUMNS }, global: { stubs } })
    w.vm.open()
    const vm = w.vm.$.setupState
    expect(vm.form.titleFontSize).toBe(20)
    vm.form.columns[0].show = false
    vm.useDefaults()
    vm.confirm()
    const [[saved]] = w.emitted('saved')
    expect(saved).toMatchObject({ ...DEFAULTS, columns: [{ field: 'bid', show: false, width: 120 }, { field: 'name' }, { field: 'leaveType' }] })
    expect(JSON.parse(localStorage.getItem('leave-print-settings'))).toEqual(DEFAULTS)
    expect(JSON.parse(localStorage.getItem('leave-print-col-settings')).bid).toEqual({ show: false, width: 120 })
  })
})

describe('printed page', () => {
  const settings = (over = {}) => ({
    ...DEFAULTS,
    columns: [
      { field: 'name', title: '姓名<b>', show: true, width: 90 },
      { field: 'remark', title: '备注', show: true, width: 120 },
      { field: 'bid', title: '编号', show: false, width: 80 }
    ],
    ...over
  })
  const rows = [
    { name: '<img src=x onerror=alert(1)>', remark: 'a & "b" \'c\'', bid: 'HIDDEN-1' },
    { name: null, remark: undefined, bid: 'HIDDEN-2' }
  ]

  it('escapes every text and prints only the shown columns', () => {
    const html = printDocument(settings(), rows, { title: '请假</title><script>x()</script>' })
    expect(html).not.toMatch(/<img|<script|<b>/)
    expect(html).toContain('&lt;img src=x onerror=alert(1)&gt;')
    expect(html).toContain('a &amp; &quot;b&quot; &#39;c&#39;')
    expect(html).toContain('<th style="width:90px">姓名&lt;b&gt;</th>')
    expect(html).toContain('<h1>请假&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;</h1>')
    expect(html).not.toContain('HIDDEN')
    expect(html.match(/<tr>/g)).toHaveLength(3)
    expect(html).toContain('<tr><td></td><td></td></tr>')
  })

  it('applies orientation and fonts, prints time and count only when asked', () => {
    const now = new Date(2024, 2, 5, 8, 9, 10)
    const plain = printDocument(settings(), rows, { now })
    expect(plain).toContain('size: A4 portrait')
    expect(plain).not.toContain('打印时间')
    expect(plain).not.toContain('条记录')
    const full = printDocument(
      settings({ orientation: 'landscape', titleFontSize: 24, contentFontSize: 9, showPrintTime: true, showRecordCount: true }),
      rows,
      { title: 't', now }
    )
    expect(full).toContain('size: A4 landscape')
    expect(full).toContain('h1 { font-size: 24px;')
    expect(full).toContain('table { border-collapse: collapse; width: 100%; font-size: 9px; }')
    expect(full).toContain('打印时间：2024-03-05 08:09:10')
    expect(full).toContain('共 2 条记录')
  })

  it('does not let stored values reach the style sheet unchecked', () => {
    const html = printDocument(settings({ orientation: 'portrait; } body { display:none', titleFontSize: '1px; color:red' }), rows)
    expect(html).toContain('size: A4 portrait;')
    expect(html).not.toContain('display:none')
    expect(html).toContain('h1 { font-size: 16px;')
  })

  it('writes the page into a new window and opens the print dialog there', () => {
    vi.useFakeTimers()
    const doc = { open: vi.fn(), write: vi.fn(), close: vi.fn() }
    const w = { document: doc, focus: vi.fn(), print: vi.fn(), close: vi.fn() }
    const win = { open: vi.fn(() => w) }
    expect(printRows(settings(), rows, { title: 'x' }, win)).toBe(true)
    expect(doc.write.mock.calls[0][0]).toContain('<h1>x</h1>')
    vi.runAllTimers()
    expect(w.print).toHaveBeenCalled()
    vi.useRealTimers()
    expect(printRows(settings(), rows, {}, { open: () => null })).toBe(false)
  })
})
