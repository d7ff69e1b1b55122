// The dashboard's rules, free of the page: the figures' trends, the reminder texts and their
// urgency, the reminder window entry, the reminder range, the routes the shortcuts and links
// open, the latest operations and the log warnings.
import { parseTime } from '@/utils'

// ---- figures --------------------------------------------------------------------------------

// How a figure's trend shows: "flat" is just "持平"; "up" or "down" the absolute value followed
// by the server's trend text or the card's own.
export function trendView(stat, defaultText) {
  const trend = Number(stat && stat.trend) || 0
  const text = stat && stat.trendText ? String(stat.trendText) : defaultText
  if (trend === 0) return { direction: 'flat', label: '持平', text: '' }
  return { direction: trend > 0 ? 'up' : 'down', label: String(Math.abs(trend)), text }
}

// ---- reminders ------------------------------------------------------------------------------

export const URGENT_DAYS = 3

// The time text of a reminder card's item: "今天", "明天", "5天后" (the leave card adds "应销假").
export function timeText(days, { leave = false } = {}) {
  const n = Number(days)
  const base = n === 0 ? '今天' : n === 1 ? '明天' : `${n}天后`
  return leave ? base + '应销假' : base
}

export function isUrgent(days) {
  return Number(days) <= URGENT_DAYS
}

// The first `count` items of a card, nearest first.
export function firstItems(list, count = 3) {
  return (Array.isArray(list) ? list : [])
    .slice()
    .sort((a, b) => Number(a.days) - Number(b.days))
    .slice(0, count)
}

// The distance column of a detail list and its printout, by `daysUntil`.
export const distanceTexts = {
  birthday: (n) => (n === 0 ? '今天' : n === 1 ? '明天' : `${n}天后`),
  expiry: (n) => (n <= 0 ? `已过期${Math.abs(n)}天` : `${n}天后`),
  leave: (n) => (n <= 0 ? '已超期应销假' : `${n}天后应销假`)
}

export const MIN_WINDOW = 1
export const MAX_WINDOW = 365

// A reminder window as entered: { days, message } where `message` names the correction made
// ("" when the entry stood). Fractions are cut.
export function clampWindow(entry, fallback) {
  const text = typeof entry === 'string' ? entry.trim() : entry
  const n = text === '' || text === null || text === undefined ? NaN : Number(text)
  if (!Number.isFinite(n)) return { days: fallback, message: '请输入有效的天数（1-365的整数）' }
  const whole = Math.trunc(n)
  if (whole < MIN_WINDOW) return { days: MIN_WINDOW, message: '提醒天数不能小于1天' }
  if (whole > MAX_WINDOW) return { days: MAX_WINDOW, message: '提醒天数不能大于365天' }
  return { days: whole, message: '' }
}

export const monthDay = (d) => parseTime(d, '{m}-{d}')

// The range of a detail list: today and today plus the window, as "MM-DD" (a range over the
// year's end goes out as it is: "12-30" to "01-05"). A window of a whole year would end on
// today's own "MM-DD" and so select today alone; it ends the day before instead, which the
// server reads as a range over the year's end covering every day.
export function reminderRange(windowDays, today = new Date()) {
  const days = Number(windowDays || 0)
  const at = (offset) => new Date(today.getFullYear(), today.getMonth(), today.getDate() + offset)
  const startDay = monthDay(today)
  const endDay = monthDay(at(days))
  return { startDay, endDay: days > 0 && endDay === startDay ? monthDay(at(-1)) : endDay }
}

// The reminder window of a getReminderDays reply (`data.days` or `days`); null when none.
export function windowOfReply(res) {
  const raw = res && res.data && typeof res.data === 'object' && res.data.days !== undefined ? res.data.days : res && res.days
  const n = Number(raw)
  return raw === null || raw === undefined || raw === '' || !Number.isFinite(n) ? null : n
}

// ---- routes ---------------------------------------------------------------------------------

// The user's routes as { path, title, name }, from the router's records.
export function routeEntries(records) {
  return (records || []).map((r) => ({
    path: String(r.path || ''),
    title: String((r.meta && r.meta.title) || ''),
    name: String(r.name || '')
  }))
}

const isHome = (r) => r.path === '/index' || r.path === '/' || r.path === ''

export const SHORTCUTS = [
  { label: '基础档案', key: 'baseinfo' },
  { label: '劳动合同', key: 'labor' },
  { label: '日常培训', key: 'training' },
  { label: '证件管理', key: 'certificate' },
  { label: '岗位情况', key: 'positionDetails' },
  { label: '工伤情况', key: 'occupationInjury' },
  { label: '请销假管理', key: 'leave' },
  { label: '党费管理', key: 'partyFee' }
]

// The route a shortcut opens: the first one (not the home route) whose path ends in "/" + key,
// whose title contains the label or whose name contains the key; null when there is none.
export function shortcutRoute(routes, { label, key }) {
  const found = (routes || []).find(
    (r) => !isHome(r) && (r.path.endsWith('/' + key) || r.title.includes(label) || r.name.includes(key))
  )
  return found ? found.path : null
}

// The operation log's page: the first route whose path contains "operlog" or whose title
// contains "操作日志", else /system/operlog.
export function operlogRoute(routes) {
  const found = (routes || []).find((r) => r.path.includes('operlog') || r.title.includes('操作日志'))
  return found ? found.path : '/system/operlog'
}

// ---- latest operations ----------------------------------------------------------------------

export function timelineItems(rows) {
  return (Array.isArray(rows) ? rows : []).slice(0, 5).map((r) => ({
    text: `${r.operName ?? ''} ${r.title ?? ''}`,
    time: String(r.operTime ?? '').replace('T', ' ').slice(0, 19)
  }))
}

// ---- log warnings ---------------------------------------------------------------------------

// The warnings the settings call for: the login log, then the operation log, each when its
// reminder is on and the log holds more rows than its limit. `route` is the text the page's
// path must contain. The operation log's warning only for a holder of its list right
// (`hasPermi(perms)`): nobody else could act on it.
export const OPERLOG_LIST = 'system:operlog:list'
export function logWarnings(s, hasPermi = () => true) {
  const out = []
  if (!s) return out
  const over = (count, limit) => Number(count) > Number(limit)
  if (s.isReminderLoginfo && over(s.logininforCount, s.loginfoNumber)) {
    out.push({ message: `当前登陆日志超过${s.loginfoNumber}条！`, route: 'logininfor' })
  }
  if (s.isReminderOperinfo && over(s.operlogCount, s.operNumber) && hasPermi([OPERLOG_LIST])) {
    out.push({ message: `当前操作日志超过${s.operNumber}条！`, route: 'operlog' })
  }
  return out
}

// The first route whose path contains `part`; null when there is none.
export function routeContaining(routes, part) {
  const found = (routes || []).find((r) => r.path.includes(part))
  return found ? found.path : null
}

// ---- greeting -------------------------------------------------------------------------------

export const WEEKDAYS = ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六']

// The date block: "22", "2026.12 星期二".
export function dateBlock(d) {
  return { day: parseTime(d, '{d}'), line: `${parseTime(d, '{y}.{m}')} ${WEEKDAYS[d.getDay()]}` }
}

// The clock greeting: "上午 09:05:03 ，祝您工作愉快！".
export function clockGreeting(d) {
  const h = d.getHours()
  const part = h >= 5 && h < 12 ? '上午' : h >= 12 && h < 14 ? '中午' : h >= 14 && h < 19 ? '下午' : '晚上'
  return `${part} ${parseTime(d, '{h}:{i}:{s}')} ，祝您工作愉快！`
}

export function weatherGreeting(w) {
  return `${w.text}，${w.temp}°C，祝您工作愉快！`
}
