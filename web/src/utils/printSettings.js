// Print layout of the record lists, kept per report kind in this browser's local storage: the
// page settings under <kind>-print-settings and the column settings under
// <kind>-print-col-settings. Everything read back is checked: missing, corrupt or out-of-range
// values fall back to the defaults or are brought into range.
import { ElMessage } from 'element-plus'
import { escapeHtml } from '@/utils/html'
import { parseTime } from '@/utils'

export const PRINT_KINDS = [
  'baseinfo',
  'transfer',
  'resign',
  'labor',
  'certificate',
  'leave',
  'occupationinjury',
  'partyfee',
  'positiondetails',
  'training'
]

export const TITLE_FONT = { min: 12, max: 32 }
export const CONTENT_FONT = { min: 8, max: 16 }
export const COLUMN_WIDTH = { min: 50, max: 300, step: 10, fallback: 80 }

export const DEFAULT_PAGE_SETTINGS = Object.freeze({
  orientation: 'portrait',
  titleFontSize: 16,
  contentFontSize: 11,
  showPrintTime: false,
  showRecordCount: false
})

const SETTINGS_SUFFIX = '-print-settings'
const COLUMNS_SUFFIX = '-print-col-settings'

// The storage key of the page settings: a kind names its own key; a full key (such as
// "labor-print-settings-renewal") is taken as it is.
export function settingsKeyOf(kindOrKey) {
  const text = String(kindOrKey || '')
  return text.includes(SETTINGS_SUFFIX) ? text : text + SETTINGS_SUFFIX
}

// The column settings belong to the report kind the settings key begins with; reports that
// share a kind keep their columns side by side under it, each by its own fields.
export function columnsKeyOf(kindOrKey) {
  const key = settingsKeyOf(kindOrKey)
  return key.slice(0, key.indexOf(SETTINGS_SUFFIX)) + COLUMNS_SUFFIX
}

function clampInt(value, { min, max }, fallback) {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  if (typeof n !== 'number' || !Number.isFinite(n)) return fallback
  return Math.min(max, Math.max(min, Math.round(n)))
}

export function clampWidth(value, fallback = COLUMN_WIDTH.fallback) {
  const n = clampInt(value, COLUMN_WIDTH, null)
  if (n === null) return fallback
  const stepped = Math.round(n / COLUMN_WIDTH.step) * COLUMN_WIDTH.step
  return Math.min(COLUMN_WIDTH.max, Math.max(COLUMN_WIDTH.min, stepped))
}

const bool = (v, fallback) => (typeof v === 'boolean' ? v : fallback)
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v)

export function normalizePageSettings(raw) {
  const s = isObject(raw) ? raw : {}
  const d = DEFAULT_PAGE_SETTINGS
  return {
    orientation: s.orientation === 'landscape' || s.orientation === 'portrait' ? s.orientation : d.orientation,
    titleFontSize: clampInt(s.titleFontSize, TITLE_FONT, d.titleFontSize),
    contentFontSize: clampInt(s.contentFontSize, CONTENT_FONT, d.contentFontSize),
    showPrintTime: bool(s.showPrintTime, d.showPrintTime),
    showRecordCount: bool(s.showRecordCount, d.showRecordCount)
  }
}

// The page's columns ({ field, title, width }) with what storage holds for each field: shown or
// not and the width; a field storage lacks gets its defaults (shown, the page's width or 80).
export function normalizeColumns(pageColumns, stored) {
  const byField = isObject(stored) ? stored : {}
  return (pageColumns || [])
    .filter((c) => c && c.field)
    .map((c) => {
      const own = clampWidth(c.width)
      const s = isObject(byField[c.field]) ? byField[c.field] : {}
      return { field: c.field, title: c.title ?? c.field, show: bool(s.show, true), width: clampWidth(s.width, own) }
    })
}

function readJson(storage, key) {
  try {
    const text = storage.getItem(key)
    return text ? JSON.parse(text) : null
  } catch {
    return null
  }
}

export function loadPrintSettings(kindOrKey, pageColumns, storage = localStorage) {
  return {
    ...normalizePageSettings(readJson(storage, settingsKeyOf(kindOrKey))),
    columns: normalizeColumns(pageColumns, readJson(storage, columnsKeyOf(kindOrKey)))
  }
}

// Stores the settings (brought into range first) and gives what was stored. Column entries of
// fields this page does not have stay as they were, and so do members of the stored settings
// that another printout of the same kind keeps there (the personnel card's fonts and title).
export function savePrintSettings(kindOrKey, settings, storage = localStorage) {
  const page = normalizePageSettings(settings)
  const before = readJson(storage, settingsKeyOf(kindOrKey))
  const kept = isObject(before) ? before : {}
  const stored = readJson(storage, columnsKeyOf(kindOrKey))
  const byField = isObject(stored) ? { ...stored } : {}
  const columns = (settings.columns || []).map((c) => ({
    field: c.field,
    title: c.title,
    show: c.show !== false,
    width: clampWidth(c.width)
  }))
  for (const c of columns) byField[c.field] = { show: c.show, width: c.width }
  storage.setItem(settingsKeyOf(kindOrKey), JSON.stringify({ ...kept, ...page }))
  storage.setItem(columnsKeyOf(kindOrKey), JSON.stringify(byField))
  return { ...page, columns }
}

// "使用默认设置": the page settings go back to their defaults; the columns stay.
export function withDefaultPageSettings(settings) {
  return { ...settings, ...DEFAULT_PAGE_SETTINGS }
}

// "重置列设置": every column is shown again.
export function withAllColumnsShown(settings) {
  return { ...settings, columns: (settings.columns || []).map((c) => ({ ...c, show: true })) }
}

function cellText(value) {
  if (value === null || value === undefined) return ''
  if (typeof value === 'boolean') return value ? '是' : '否'
  return String(value)
}

function styleOf(cellStyle, row, column) {
  const style = cellStyle ? cellStyle(row, column) : ''
  return style ? ` style="${escapeHtml(style)}"` : ''
}

// The printable page of a list: the title, optionally the print time and the record count, and
// a table of the shown columns. Every text is escaped. `cellStyle(row, column)` may give a
// cell its own inline style (escaped as well); "" or nothing leaves the cell plain.
export function printDocument(settings, rows, { title = '', now = new Date(), cellStyle } = {}) {
  const s = { ...normalizePageSettings(settings), columns: settings.columns || [] }
  const columns = s.columns.filter((c) => c.show !== false)
  const list = Array.isArray(rows) ? rows : []
  const head = columns
    .map((c) => `<th style="width:${clampWidth(c.width)}px">${escapeHtml(c.title)}</th>`)
    .join('')
  const body = list
    .map((row) => `<tr>${columns.map((c) => `<td${styleOf(cellStyle, row, c)}>${escapeHtml(cellText(row && row[c.field]))}</td>`).join('')}</tr>`)
    .join('')
  const info = []
  if (s.showPrintTime) info.push(`<span>打印时间：${escapeHtml(parseTime(now))}</span>`)
  if (s.showRecordCount) info.push(`<span>共 ${list.length} 条记录</span>`)
  return [
    '<!DOCTYPE html><html><head><meta charset="utf-8">',
    `<title>${escapeHtml(title)}</title>`,
    '<style>',
    `@page { size: A4 ${s.orientation}; margin: 12mm; }`,
    'body { font-family: sans-serif; margin: 0; }',
    `h1 { font-size: ${s.titleFontSize}px; text-align: center; margin: 0 0 8px; }`,
    `.print-info { font-size: ${s.contentFontSize}px; display: flex; justify-content: space-between; margin-bottom: 4px; }`,
    `table { border-collapse: collapse; width: 100%; font-size: ${s.contentFontSize}px; }`,
    'th, td { border: 1px solid #000; padding: 3px 4px; text-align: center; word-break: break-all; }',
    'thead { display: table-header-group; }',
    '</style></head><body>',
    title ? `<h1>${escapeHtml(title)}</h1>` : '',
    info.length ? `<div class="print-info">${info.join('')}</div>` : '',
    `<table><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table>`,
    '</body></html>'
  ].join('')
}

// Opens the printable page in a new window and the browser's print dialog over it; false when
// the browser did not open the window.
export function printRows(settings, rows, options = {}, win = window) {
  return printHtml(printDocument(settings, rows, options), win)
}

// Opens a printable page (already escaped) in a new window with the print dialog over it.
export function printHtml(html, win = window, delay = 100) {
  const w = win.open('', '_blank')
  if (!w) {
    ElMessage.warning('浏览器阻止了打印窗口，请允许弹出窗口后重试')
    return false
  }
  w.document.open()
  w.document.write(html)
  w.document.close()
  w.onafterprint = () => w.close()
  w.focus()
  setTimeout(() => w.print(), delay)
  return true
}
