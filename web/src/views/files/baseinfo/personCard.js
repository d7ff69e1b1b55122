// The personnel card: one A4 portrait page per person with the title, the print time, the
// photo and a table of fields, laid out by default or by a JSON template chosen for the print.
// Every text that reaches the page is escaped.
import { escapeHtml } from '@/utils/html'
import { parseTime } from '@/utils'
import { cellText } from '@/composables/useRecordPage'

export const CARD_SETTINGS_KEY = 'baseinfo-print-settings'
export const CARD_DEFAULTS = Object.freeze({ cardTitle: '人事档案信息表', cardTitleFontSize: 22, labelFontSize: 14, contentFontSize: 14 })
export const TEMPLATE_MAX_BYTES = 51200
const FIXED_LABELS = { bid: '人员编号', name: '姓名', sex: '性别', codeId: '身份证号' }

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v)
const goodSpan = (v) => v === undefined || (Number.isInteger(v) && v >= 1)

// The card's own settings, stored beside the list's page settings under the same key.
export function loadCardSettings(storage = localStorage) {
  let s = {}
  try {
    s = JSON.parse(storage.getItem(CARD_SETTINGS_KEY) || '{}') || {}
  } catch {
    s = {}
  }
  const out = { ...CARD_DEFAULTS }
  if (typeof s.cardTitle === 'string' && s.cardTitle.trim()) out.cardTitle = s.cardTitle
  for (const k of ['cardTitleFontSize', 'labelFontSize', 'contentFontSize']) {
    if (Number.isInteger(s[k]) && s[k] >= 8 && s[k] <= 48) out[k] = s[k]
  }
  return out
}

// Keeps every member it does not own (the list's page settings).
export function saveCardSettings(settings, storage = localStorage) {
  let before = {}
  try {
    before = JSON.parse(storage.getItem(CARD_SETTINGS_KEY) || '{}')
  } catch {
    before = {}
  }
  const own = {}
  for (const k of Object.keys(CARD_DEFAULTS)) if (settings[k] !== undefined) own[k] = settings[k]
  storage.setItem(CARD_SETTINGS_KEY, JSON.stringify({ ...(isObject(before) ? before : {}), ...own }))
}

// A template's text checked: { template } or { error: reason }.
export function parseTemplate(text) {
  const s = String(text ?? '')
  if (new TextEncoder().encode(s).length > TEMPLATE_MAX_BYTES) return { error: '模板文件不能超过50KB' }
  let t
  try {
    t = JSON.parse(s)
  } catch {
    return { error: '不是有效的JSON' }
  }
  if (!isObject(t)) return { error: '模板必须是一个对象' }
  if (!Array.isArray(t.tableRows)) return { error: 'tableRows必须是数组' }
  for (const [i, row] of t.tableRows.entries()) {
    if (!Array.isArray(row)) return { error: `第${i + 1}行必须是数组` }
    for (const cell of row) {
      if (!isObject(cell) || typeof cell.field !== 'string' || !cell.field) return { error: `第${i + 1}行的单元格缺少field` }
      if (!goodSpan(cell.colspan) || !goodSpan(cell.rowspan)) return { error: `第${i + 1}行的colspan/rowspan必须是不小于1的整数` }
    }
  }
  if (t.sections !== undefined) {
    if (!Array.isArray(t.sections)) return { error: 'sections必须是数组' }
    for (const sec of t.sections) {
      if (!isObject(sec) || typeof sec.field !== 'string' || !sec.field) return { error: 'sections的每一项必须有field' }
    }
  }
  return { template: t }
}

export function templateRefusal(reason) {
  return 'JSON模板验证失败：' + reason
}

// The default layout: two fields per row.
export const DEFAULT_TEMPLATE = Object.freeze({
  tableRows: [
    [{ field: 'bid' }, { field: 'name' }],
    [{ field: 'sex' }, { field: 'nation' }],
    [{ field: 'birthDate' }, { field: 'codeId' }],
    [{ field: 'political' }, { field: 'marriage' }],
    [{ field: 'educational' }, { field: 'major' }],
    [{ field: 'department' }, { field: 'position' }],
    [{ field: 'professional' }, { field: 'jobtitle' }],
    [{ field: 'jobDate' }, { field: 'employDate' }],
    [{ field: 'mobile' }, { field: 'hksfgk' }],
    [{ field: 'address', colspan: 3 }]
  ],
  sections: [{ field: 'grjl' }, { field: 'jtcy' }]
})

function labelOf(cell, titles) {
  return FIXED_LABELS[cell.field] || cell.label || titles[cell.field] || cell.field
}

function valueOf(cell, person) {
  if (cell.label && cell.value !== undefined) return cellText(cell.value)
  if (cell.field === 'hksfgk') return person.hksfgk ? '是' : ''
  return cellText(person[cell.field])
}

const span = (cell) => (cell.colspan ? ` colspan="${cell.colspan}"` : '') + (cell.rowspan ? ` rowspan="${cell.rowspan}"` : '')

// One person's card page. `photoUrl` is the shown address of the photo ('' when none).
export function cardPage(person, { template = DEFAULT_TEMPLATE, titles = {}, settings = CARD_DEFAULTS, photoUrl = '', now = new Date() } = {}) {
  const p = person || {}
  const rows = template.tableRows.map((row, i) => {
    const cells = row
      .map((c) => {
        const cls = c.cellClass ? ` class="${escapeHtml(c.cellClass)}"` : ''
        return `<td class="card-label">${escapeHtml(labelOf(c, titles))}</td><td${cls}${span(c)}>${escapeHtml(valueOf(c, p))}</td>`
      })
      .join('')
    const photo =
      i === 0
        ? `<td class="card-photo" rowspan="4">${photoUrl ? `<img src="${escapeHtml(photoUrl)}" alt="">` : '暂无照片'}</td>`
        : ''
    return `<tr>${cells}${photo}</tr>`
  })
  const sections = (template.sections || [])
    .filter((s) => s.show !== false)
    .map((s) => `<div class="card-section"><h3>${escapeHtml(s.label || titles[s.field] || s.field)}</h3><div>${escapeHtml(cellText(p[s.field])).replace(/\n/g, '<br>')}</div></div>`)
  return [
    '<div class="card-page">',
    `<h1 style="font-size:${settings.cardTitleFontSize}px">${escapeHtml(settings.cardTitle)}</h1>`,
    `<div class="card-time">打印时间：${escapeHtml(parseTime(now))}</div>`,
    `<table>${rows.join('')}</table>`,
    sections.join(''),
    '</div>'
  ].join('')
}

export function cardDocument(people, options = {}) {
  const s = options.settings || CARD_DEFAULTS
  return [
    '<!DOCTYPE html><html><head><meta charset="utf-8"><title>人事档案信息表</title><style>',
    '@page { size: A4 portrait; margin: 12mm; }',
    'body { font-family: sans-serif; margin: 0; }',
    '.card-page { page-break-after: always; }',
    'h1 { text-align: center; margin: 0 0 8px; }',
    `.card-time { text-align: right; font-size: 12px; margin-bottom: 4px; }`,
    `table { border-collapse: collapse; width: 100%; font-size: ${s.contentFontSize}px; }`,
    `td { border: 1px solid #000; padding: 4px; }`,
    `.card-label { font-size: ${s.labelFontSize}px; font-weight: bold; white-space: nowrap; }`,
    '.card-photo { width: 100px; text-align: center; } .card-photo img { width: 100px; height: 133px; object-fit: cover; }',
    '.card-section h3 { font-size: 14px; margin: 8px 0 4px; }',
    '</style></head><body>',
    (people || []).map((p) => cardPage(p, { ...options, photoUrl: options.photoOf ? options.photoOf(p) : '' })).join(''),
    '</body></html>'
  ].join('')
}
