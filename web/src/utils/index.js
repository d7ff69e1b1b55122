// Trims every text member of a flat object (add and edit dialogs send trimmed texts).
export function trimTexts(obj) {
  const out = {}
  for (const [k, v] of Object.entries(obj || {})) out[k] = typeof v === 'string' ? v.trim() : v
  return out
}

export function parseTime(value, pattern = '{y}-{m}-{d} {h}:{i}:{s}') {
  if (!value) return ''
  const date = value instanceof Date ? value : new Date(String(value).replace('T', ' ').replace(/-/g, '/'))
  if (isNaN(date.getTime())) return String(value)
  const parts = {
    y: date.getFullYear(),
    m: date.getMonth() + 1,
    d: date.getDate(),
    h: date.getHours(),
    i: date.getMinutes(),
    s: date.getSeconds()
  }
  return pattern.replace(/{([ymdhis])}/g, (_, k) => String(parts[k]).padStart(k === 'y' ? 4 : 2, '0'))
}

// Filters with a date range as the two request keys a list expects.
export function addDateRange(params, range, beginKey, endKey) {
  const out = { ...params }
  if (Array.isArray(range) && range.length === 2 && range[0] && range[1]) {
    out[beginKey] = range[0]
    out[endKey] = range[1]
  }
  return out
}

// A range of days as the times it covers: the first day from 00:00:00, the last up to 23:59:59.
// The days are the first ten characters ("YYYY-MM-DD") of what the picker gives.
export function wholeDays(range) {
  if (!Array.isArray(range) || range.length !== 2 || !range[0] || !range[1]) return []
  const day = (v) => (v instanceof Date ? parseTime(v, '{y}-{m}-{d}') : String(v).slice(0, 10))
  return [day(range[0]) + ' 00:00:00', day(range[1]) + ' 23:59:59']
}

// The page to ask for after the page size changed: back to 1 when the current one would lie
// beyond the total.
export function pageAfterSizeChange(pageNum, pageSize, total) {
  return (pageNum - 1) * pageSize >= total ? 1 : pageNum
}
