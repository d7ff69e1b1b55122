import { describe, it, expect, vi, beforeEach } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import crypto from 'node:crypto'
import { lunarText, toLunar } from '@/utils/lunar'
import {
  isPublicAddress,
  cityForSearch,
  loadWeather,
  weatherSettings,
  weatherToken,
  base64url
} from '@/utils/weather'
import {
  trendView,
  timeText,
  isUrgent,
  firstItems,
  clampWindow,
  reminderRange,
  windowOfReply,
  shortcutRoute,
  SHORTCUTS,
  operlogRoute,
  routeContaining,
  timelineItems,
  logWarnings,
  dateBlock,
  clockGreeting
} from '@/views/dashboard/dashboardRules'
import { REMINDERS, withDistance, printedColumns, fileName, savedMessage } from '@/views/dashboard/reminders'
import { printDocument } from '@/utils/printSettings'
import ReminderDialog from '@/views/dashboard/ReminderDialog.vue'

const day = (text) => {
  const [y, m, d] = text.split('-').map(Number)
  return new Date(y, m - 1, d)
}

describe('lunar dates', () => {
  it.each([
    ['1900-01-31', '正月初一'],
    ['2020-05-23', '闰四月初一'],
    ['2023-03-22', '闰二月初一'],
    ['2024-02-10', '正月初一'],
    ['2025-01-28', '腊月廿九'],
    ['2025-01-29', '正月初一'],
    ['2033-12-22', '闰冬月初一'],
    ['2026-02-16', '腊月廿九'],
    ['2099-01-21', '正月初一']
  ])('%s is %s', (date, text) => {
    expect(lunarText(day(date))).toBe(text)
  })

  it('names the tenth, twentieth and thirtieth days and is empty before the table', () => {
    expect(lunarText(day('2024-02-19'))).toBe('正月初十')
    expect(lunarText(day('2024-02-29'))).toBe('正月二十')
    // 2024's first month has 29 days, its second 30
    expect(lunarText(day('2024-03-09'))).toBe('正月廿九')
    expect(lunarText(day('2024-03-10'))).toBe('二月初一')
    expect(lunarText(day('2024-04-08'))).toBe('二月三十')
    expect(lunarText(day('2024-04-09'))).toBe('三月初一')
    expect(toLunar(day('1900-01-30'))).toBeNull()
    expect(lunarText(day('1900-01-30'))).toBe('')
  })
})

describe('figures and reminder texts', () => {
  it.each([
    ['no change', { value: 5, trend: 0, trendText: '需尽快处理持平' }, '需尽快处理', { direction: 'flat', label: '持平', text: '' }],
    ['a fall', { value: 5, trend: -3, trendText: '较上月' }, '较上月', { direction: 'down', label: '3', text: '较上月' }],
    ['a rise without trend text', { value: 5, trend: 2 }, '需尽快处理', { direction: 'up', label: '2', text: '需尽快处理' }],
    ['a fall without trend text', { value: 5, trend: -1 }, '较上月', { direction: 'down', label: '1', text: '较上月' }]
  ])('trend: %s', (_, stat, fallback, view) => {
    expect(trendView(stat, fallback)).toEqual(view)
  })

  it.each([
    [0, '今天', '今天应销假', true],
    [1, '明天', '明天应销假', true],
    [3, '3天后', '3天后应销假', true],
    [4, '4天后', '4天后应销假', false]
  ])('%i days: %s, leave %s, urgent %s', (days, text, leaveText, urgent) => {
    expect(timeText(days)).toBe(text)
    expect(timeText(days, { leave: true })).toBe(leaveText)
    expect(isUrgent(days)).toBe(urgent)
  })

  it('a card shows the three nearest items', () => {
    const items = [5, 0, 9, 2].map((days) => ({ name: 'p' + days, days }))
    expect(firstItems(items).map((i) => i.days)).toEqual([0, 2, 5])
    expect(firstItems(null)).toEqual([])
  })

  const byKey = Object.fromEntries(REMINDERS.map((r) => [r.key, r]))
  it.each([
    ['birthday', ['-2天后', '今天', '明天']],
    ['labor', ['已过期2天', '已过期0天', '1天后']],
    ['review', ['已过期2天', '已过期0天', '1天后']],
    ['leave', ['已超期应销假', '已超期应销假', '1天后应销假']]
  ])('distance texts of %s at -2, 0, 1', (key, texts) => {
    const rows = withDistance(byKey[key], [-2, 0, 1].map((daysUntil) => ({ daysUntil })))
    expect(rows.map((r) => r.distanceText)).toEqual(texts)
  })

  it('each reminder prints its columns, names its file and words its saved message', () => {
    expect(REMINDERS.map((r) => [r.type, printedColumns(r).map((c) => c.title).join(',')])).toEqual([
      ['birthday', '编号,姓名,性别,出生日期,部门,距离生日'],
      ['labor', '编号,姓名,部门,合同编号,合同类型,签订日期,到期日期,距离到期'],
      ['review', '编号,姓名,证件名称,证件编号,证件类型,发证日期,有效期至,计划复审日期,距离复审'],
      ['leave', '编号,姓名,部门,假期类型,请假开始日期,请假结束日期,请假天数,应销假剩余']
    ])
    expect(REMINDERS.map((r) => fileName(r, 1700000000000))).toEqual([
      '生日提醒_1700000000000.xlsx',
      '合同到期提醒_1700000000000.xlsx',
      '证件复审提醒_1700000000000.xlsx',
      '请销假提醒_1700000000000.xlsx'
    ])
    expect(REMINDERS.map((r) => savedMessage(r, 12))).toEqual([
      '已设置生日提前提醒天数为 12 天',
      '已设置合同提前提醒天数为 12 天',
      '已设置复审提前提醒天数为 12 天',
      '已设置销假提前提醒天数为 12 天'
    ])
  })
})

describe('the reminder window', () => {
  it.each([
    ['', 7, { days: 7, message: '请输入有效的天数（1-365的整数）' }],
    ['abc', 30, { days: 30, message: '请输入有效的天数（1-365的整数）' }],
    [0, 7, { days: 1, message: '提醒天数不能小于1天' }],
    [2.7, 7, { days: 2, message: '' }],
    ['400', 30, { days: 365, message: '提醒天数不能大于365天' }],
    [365, 30, { days: 365, message: '' }],
    [0.5, 7, { days: 1, message: '提醒天数不能小于1天' }]
  ])('%j (default %i)', (entry, fallback, result) => {
    expect(clampWindow(entry, fallback)).toEqual(result)
  })

  it('the range is today and today plus the window, as month and day, across the year end as it is', () => {
    expect(reminderRange(7, day('2026-03-05'))).toEqual({ startDay: '03-05', endDay: '03-12' })
    expect(reminderRange(7, day('2026-12-28'))).toEqual({ startDay: '12-28', endDay: '01-04' })
    expect(reminderRange(1, day('2028-02-28'))).toEqual({ startDay: '02-28', endDay: '02-29' })
    // a whole year: every day, never today alone
    expect(reminderRange(365, day('2026-12-22'))).toEqual({ startDay: '12-22', endDay: '12-21' })
    expect(reminderRange(365, day('2026-01-01'))).toEqual({ startDay: '01-01', endDay: '12-31' })
    expect(reminderRange(365, day('2027-03-01'))).toEqual({ startDay: '03-01', endDay: '02-29' })
    expect(reminderRange(0, day('2026-12-22'))).toEqual({ startDay: '12-22', endDay: '12-22' })
  })

  it('reads the window from data.days or days, and none from a reply without one', () => {
    expect(windowOfReply({ data: { days: 12 } })).toBe(12)
    expect(windowOfReply({ type: 'labor', days: 45 })).toBe(45)
    expect(windowOfReply({ code: 200 })).toBeNull()
    expect(windowOfReply({ days: null })).toBeNull()
  })
})

describe('routes, latest operations and log warnings', () => {
  const routes = [
    { path: '/index', title: '首页', name: 'Index' },
    { path: '/files/labor', title: '劳动合同', name: 'Labor' },
    { path: '/files/laborRenewal', title: '合同续签', name: 'LaborRenewal' },
    { path: '/files/personnel', title: '基础档案', name: 'Files' },
    { path: '/files/pf', title: '党费', name: 'partyFeeIndex' },
    { path: '/monitor/logs/operlog', title: '操作日志', name: 'Operlog' },
    { path: '/monitor/logs/logininfor', title: '登录日志', name: 'Logininfor' }
  ]

  it('binds each shortcut by path end, title or page name, and leaves the others unbound', () => {
    const bound = Object.fromEntries(SHORTCUTS.map((s) => [s.key, shortcutRoute(routes, s)]))
    expect(bound).toEqual({
      baseinfo: '/files/personnel',
      labor: '/files/labor',
      training: null,
      certificate: null,
      positionDetails: null,
      occupationInjury: null,
      leave: null,
      partyFee: '/files/pf'
    })
    expect(shortcutRoute([{ path: '/index', title: '基础档案', name: 'baseinfo' }], SHORTCUTS[0])).toBeNull()
  })

  it('finds the log pages, the operation log by default at /system/operlog', () => {
    expect(operlogRoute(routes)).toBe('/monitor/logs/operlog')
    expect(operlogRoute([{ path: '/x', title: '系统操作日志', name: '' }])).toBe('/x')
    expect(operlogRoute([])).toBe('/system/operlog')
    expect(routeContaining(routes, 'logininfor')).toBe('/monitor/logs/logininfor')
    expect(routeContaining([], 'logininfor')).toBeNull()
  })

  it('shows five operations with the time cut to seconds', () => {
    const rows = Array.from({ length: 7 }, (_, i) => ({ operName: 'admin', title: '新增角色' + i, operTime: '2026-03-05T10:20:3' + i + '.123+08:00' }))
    const items = timelineItems(rows)
    expect(items).toHaveLength(5)
    expect(items[0]).toEqual({ text: 'admin 新增角色0', time: '2026-03-05 10:20:30' })
  })

  const settings = { isReminderLoginfo: true, loginfoNumber: 100, isReminderOperinfo: true, operNumber: 50 }
  it.each([
    ['both at their limits', { logininforCount: 100, operlogCount: 50 }, []],
    ['the login log one above', { logininforCount: 101, operlogCount: 50 }, ['当前登陆日志超过100条！']],
    ['the operation log one above', { logininforCount: 0, operlogCount: 51 }, ['当前操作日志超过50条！']],
    ['both above, reminders off', { logininforCount: 999, operlogCount: 999, isReminderLoginfo: false, isReminderOperinfo: false }, []]
  ])('log warnings: %s', (_, more, messages) => {
    expect(logWarnings({ ...settings, ...more }).map((w) => w.message)).toEqual(messages)
  })

  it('warns of the operation log only a holder of its list right', () => {
    const both = { ...settings, logininforCount: 101, operlogCount: 51 }
    const asked = []
    const holds = (granted) => (perms) => (asked.push(...perms), perms.every((p) => granted.includes(p)))
    expect(logWarnings(both, holds(['system:operlog:list'])).map((w) => w.route)).toEqual(['logininfor', 'operlog'])
    expect(logWarnings(both, holds(['system:operlog:export', 'files:baseinfo:list'])).map((w) => w.route)).toEqual(['logininfor'])
    expect(asked).toContain('system:operlog:list')
  })
})

describe('the greeting', () => {
  it('writes the date block and the clock greeting by the hour', () => {
    expect(dateBlock(new Date(2026, 2, 5))).toEqual({ day: '05', line: '2026.03 星期四' })
    const at = (h, m = 0, s = 0) => clockGreeting(new Date(2026, 2, 5, h, m, s))
    expect(at(4, 59, 59)).toBe('晚上 04:59:59 ，祝您工作愉快！')
    expect(at(5, 0, 7)).toBe('上午 05:00:07 ，祝您工作愉快！')
    expect(at(12)).toBe('中午 12:00:00 ，祝您工作愉快！')
    expect(at(14)).toBe('下午 14:00:00 ，祝您工作愉快！')
    expect(at(19)).toBe('晚上 19:00:00 ，祝您工作愉快！')
  })
})

describe('public addresses', () => {
  it.each([
    ['8.8.8.8', true],
    ['172.15.255.255', true],
    ['172.32.0.1', true],
    ['100.128.0.1', true],
    ['2001:db8::1', true],
    ['10.1.2.3', false],
    ['172.16.0.1', false],
    ['172.31.255.255', false],
    ['192.168.1.5', false],
    ['127.0.0.2', false],
    ['169.254.10.10', false],
    ['100.64.0.1', false],
    ['100.127.255.255', false],
    ['::1', false],
    ['fd12:3456::1', false],
    ['fc00::1', false],
    ['fe80::1%eth0', false],
    ['::ffff:192.168.0.1', false],
    ['::ffff:8.8.4.4', true],
    ['256.1.1.1', false],
    ['<html>', false],
    ['', false]
  ])('%s public: %s', (ip, pub) => {
    expect(isPublicAddress(ip)).toBe(pub)
  })

  it('strips the administrative words from a city', () => {
    expect(cityForSearch('广西壮族自治区')).toBe('广西')
    expect(cityForSearch('新疆维吾尔自治区')).toBe('新疆')
    expect(cityForSearch('香港特别行政区')).toBe('香港')
    expect(cityForSearch('宁夏回族自治区')).toBe('宁夏')
    expect(cityForSearch('广东省深圳市')).toBe('广东深圳')
  })
})

// ---- the weather chain over a fake fetch ----

const pkcs8 = () => {
  const { privateKey, publicKey } = crypto.generateKeyPairSync('ed25519')
  return { der: privateKey.export({ format: 'der', type: 'pkcs8' }), publicKey }
}

const SETTINGS = {
  ipInfoUrl: 'https://info.example/json',
  ipUrls: ['https://a.example/ip', 'https://b.example/ip', 'https://c.example/ip', 'https://d.example/ip'],
  geocodeUrl: 'https://geo.example/search',
  forecastUrl: 'https://forecast.example/v1',
  host: 'wx.example',
  keyId: 'KID123',
  projectId: 'PRJ456',
  privateKey: ''
}

// Answers by the address's beginning; records every call.
function fakeFetch(answers) {
  const calls = []
  const fn = async (url, init) => {
    calls.push({ url, init })
    const key = Object.keys(answers).find((k) => url.startsWith(k))
    if (!key) return { ok: false, status: 404, json: async () => ({}), text: async () => '' }
    const a = answers[key]
    if (a instanceof Error) throw a
    return { ok: true, json: async () => (typeof a === 'string' ? JSON.parse(a) : a), text: async () => (typeof a === 'string' ? a : JSON.stringify(a)) }
  }
  fn.calls = calls
  return fn
}

const NOW = 1767225600000 // 2026-01-01T00:00:00Z

describe('the weather chain', () => {
  it('reads nothing and asks nobody with nothing set', async () => {
    const fetch = fakeFetch({})
    const locate = async () => ({ city: '深圳' })
    expect(await loadWeather({ fetch, settings: weatherSettings({}), locate })).toBeNull()
    expect(fetch.calls).toEqual([])
  })

  it('skips private answers in order, asks the server for the place, strips the city words and signs the token', async () => {
    const { der, publicKey } = pkcs8()
    const fetch = fakeFetch({
      'https://info.example/': { ip: '10.0.0.8', city: '内网', latitude: 1, longitude: 2 },
      'https://a.example/': '192.168.1.9\n',
      'https://b.example/': new Error('offline'),
      'https://c.example/': { ip: '100.64.3.3' },
      'https://d.example/': ' 203.0.113.7 ',
      'https://geo.example/': { results: [{ latitude: 22.54, longitude: 114.06 }] },
      'https://wx.example/v7/weather/now': { code: '200', now: { icon: '101', temp: '26', text: 'x' } }
    })
    const located = []
    const locate = async (ip) => {
      located.push(ip)
      return { city: '', pro: '广东省深圳市', addr: '' }
    }
    const w = await loadWeather({ fetch, settings: { ...SETTINGS, privateKey: der.toString('base64') }, locate, now: () => NOW })
    expect(w).toEqual({ text: '多云', temp: 26 })
    expect(located).toEqual(['203.0.113.7'])
    const urls = fetch.calls.map((c) => c.url)
    expect(urls.slice(0, 5)).toEqual([SETTINGS.ipInfoUrl, ...SETTINGS.ipUrls])
    expect(new URL(urls[5]).searchParams.get('name')).toBe('广东深圳')
    const wx = new URL(urls[6])
    expect(wx.origin + wx.pathname).toBe('https://wx.example/v7/weather/now')
    expect(wx.searchParams.get('location')).toBe('114.06,22.54')
    expect(wx.searchParams.get('lang')).toBe('zh')
    expect(urls).toHaveLength(7)

    const token = fetch.calls[6].init.headers.Authorization.replace(/^Bearer /, '')
    const [h, p, s] = token.split('.')
    for (const part of [h, p, s]) expect(part).toMatch(/^[A-Za-z0-9_-]+$/)
    const json = (part) => JSON.parse(Buffer.from(part, 'base64url').toString('utf8'))
    expect(json(h)).toEqual({ alg: 'EdDSA', kid: 'KID123' })
    expect(json(p)).toEqual({ sub: 'PRJ456', iat: NOW / 1000, exp: NOW / 1000 + 540 })
    // an independent verifier accepts the signature with the key's public half
    expect(crypto.verify(null, Buffer.from(`${h}.${p}`), publicKey, Buffer.from(s, 'base64url'))).toBe(true)
  })

  it('takes the coordinates of the information service and falls back to the forecast', async () => {
    const fetch = fakeFetch({
      'https://info.example/': { ip: '198.51.100.4', city: '杭州', latitude: 30.25, longitude: 120.17 },
      'https://wx.example/': { code: '401' },
      'https://forecast.example/': { current: { temperature_2m: 17.6, weather_code: 3 } }
    })
    const settings = { ...SETTINGS, privateKey: pkcs8().der.toString('base64') }
    expect(await loadWeather({ fetch, settings, locate: async () => null, now: () => NOW })).toEqual({ text: '阴天', temp: 18 })
    const urls = fetch.calls.map((c) => new URL(c.url))
    expect(urls.map((u) => u.host)).toEqual(['info.example', 'wx.example', 'forecast.example'])
    expect(Object.fromEntries(urls[2].searchParams)).toEqual({ latitude: '30.25', longitude: '120.17', current: 'temperature_2m,weather_code' })
  })

  it('without a credential asks the forecast only; a PEM key signs too', async () => {
    const fetch = fakeFetch({
      'https://info.example/': { ip: '198.51.100.4', latitude: 30, longitude: 120 },
      'https://forecast.example/': { current: { temperature_2m: -0.4, weather_code: 71 } }
    })
    expect(await loadWeather({ fetch, settings: { ...SETTINGS, keyId: '' }, locate: async () => null })).toEqual({ text: '小雪', temp: 0 })
    expect(fetch.calls.map((c) => new URL(c.url).host)).toEqual(['info.example', 'forecast.example'])

    const { der, publicKey } = pkcs8()
    const pem = `-----BEGIN PRIVATE KEY-----\n${der.toString('base64')}\n-----END PRIVATE KEY-----\n`
    const t = weatherToken({ keyId: 'k', projectId: 'p', privateKey: pem }, 100)
    const [h, p, s] = t.split('.')
    expect(crypto.verify(null, Buffer.from(`${h}.${p}`), publicKey, Buffer.from(s, 'base64url'))).toBe(true)
  })

  it('ends in no weather when no address is public, no city is usable or every service fails', async () => {
    const privateOnly = fakeFetch({ 'https://info.example/': { ip: '127.0.0.1' }, 'https://a.example/': '10.9.9.9' })
    let asked = false
    const locate = async () => {
      asked = true
      return { city: '深圳' }
    }
    expect(await loadWeather({ fetch: privateOnly, settings: SETTINGS, locate })).toBeNull()
    expect(asked).toBe(false)
    expect(privateOnly.calls.some((c) => c.url.startsWith('https://geo.example'))).toBe(false)

    const noCity = fakeFetch({ 'https://info.example/': { ip: '198.51.100.4', city: '未知地址' } })
    expect(await loadWeather({ fetch: noCity, settings: SETTINGS, locate: async () => ({ city: '内网地址', pro: '', addr: '' }) })).toBeNull()
    expect(noCity.calls).toHaveLength(1)

    const failing = fakeFetch({
      'https://info.example/': { ip: '198.51.100.4', latitude: 30, longitude: 120 },
      'https://forecast.example/': new Error('timeout')
    })
    expect(await loadWeather({ fetch: failing, settings: SETTINGS, locate })).toBeNull()
  })

  it('encodes base64url without padding', () => {
    expect(base64url(new Uint8Array([0xfb, 0xff]))).toBe('-_8')
    expect(base64url(new TextEncoder().encode('a'))).toBe('YQ')
  })
})

describe('printing a reminder', () => {
  it('colours the birthday distances and escapes every text, the styles included', () => {
    const birthday = REMINDERS[0]
    const rows = withDistance(birthday, [
      { bid: '1', name: '<img src=x onerror=alert(1)>', daysUntil: 0 },
      { bid: '2', name: '乙', daysUntil: 3 },
      { bid: '3', name: '丙', daysUntil: 5 }
    ])
    const columns = printedColumns(birthday).map((c) => ({ ...c, show: true }))
    const html = printDocument({ columns }, rows, {
      title: '生日提醒详情',
      cellStyle: (row, c) => (c.field === 'distanceText' ? birthday.distanceStyle(row.daysUntil) : '')
    })
    expect(html).not.toContain('<img')
    expect(html).toContain('&lt;img src=x onerror=alert(1)&gt;')
    expect(html).toContain('<td style="color:#f56c6c;font-weight:bold">今天</td>')
    expect(html).toContain('<td style="color:#e6a23c;font-weight:bold">3天后</td>')
    expect(html).toContain('<td>5天后</td>')
    const hostile = printDocument({ columns }, rows.slice(0, 1), { cellStyle: () => 'color:red"><script>x()</script>' })
    expect(hostile).not.toContain('<script>')
  })
})

// ---- the detail dialog over mocked routes ----

const api = vi.hoisted(() => ({ getReminderDays: vi.fn(), listReminders: vi.fn(), setReminderDays: vi.fn(), download: vi.fn() }))
vi.mock('@/api/rsda/dashboard', () => ({
  getReminderDays: api.getReminderDays,
  listReminders: api.listReminders,
  setReminderDays: api.setReminderDays
}))
vi.mock('@/utils/request', () => ({ download: api.download, default: vi.fn() }))
const toast = vi.hoisted(() => ({ warning: vi.fn(), error: vi.fn(), success: vi.fn() }))
vi.mock('element-plus', async (orig) => ({ ...(await orig()), ElMessage: Object.assign(vi.fn(), toast) }))

const EL = ['el-dialog', 'el-table', 'el-table-column', 'el-date-picker', 'el-input', 'el-button', 'pagination']
async function openDialog(reminder) {
  const wrapper = mount(ReminderDialog, {
    props: { reminder },
    global: { stubs: Object.fromEntries(EL.map((n) => [n, true])), directives: { loading: {} } }
  })
  await wrapper.vm.open()
  await flushPromises()
  return wrapper
}

describe('the reminder detail dialog', () => {
  beforeEach(() => vi.clearAllMocks())
  const labor = REMINDERS[1]
  const today = new Date()

  it('reads the window when it opens, keeping its own when the reply has none, and lists from today', async () => {
    api.getReminderDays.mockResolvedValue({ code: 200 })
    api.listReminders.mockResolvedValue({ rows: [], total: 0 })
    await openDialog(labor)
    expect(api.getReminderDays).toHaveBeenCalledWith('labor')
    expect(api.listReminders).toHaveBeenLastCalledWith('/rsda/baseinfo/laborRemindersList', {
      pageNum: 1,
      pageSize: 10,
      ...reminderRange(30, today)
    })

    api.getReminderDays.mockResolvedValue({ code: 200, days: 12 })
    await openDialog(labor)
    expect(api.listReminders).toHaveBeenLastCalledWith('/rsda/baseinfo/laborRemindersList', {
      pageNum: 1,
      pageSize: 10,
      ...reminderRange(12, today)
    })
  })

  it('refuses to export or print an empty list', async () => {
    api.getReminderDays.mockResolvedValue({ days: 30 })
    api.listReminders.mockResolvedValue({ rows: [], total: 0 })
    const open = vi.spyOn(window, 'open')
    const w = await openDialog(labor)
    w.vm.exportList()
    w.vm.printList()
    expect(toast.warning.mock.calls).toEqual([['暂无数据可导出'], ['暂无数据可打印']])
    expect(api.download).not.toHaveBeenCalled()
    expect(open).not.toHaveBeenCalled()
  })

  it('exports the range under the reminder file name', async () => {
    api.getReminderDays.mockResolvedValue({ days: 30 })
    api.listReminders.mockResolvedValue({ rows: [{ bid: '1', daysUntil: 3 }], total: 1 })
    const w = await openDialog(labor)
    w.vm.exportList()
    const [route, params, name] = api.download.mock.calls[0]
    expect(route).toBe('/api/rsda/baseinfo/exportLaborReminders')
    expect(params).toEqual(reminderRange(30, today))
    expect(name).toMatch(/^合同到期提醒_\d+\.xlsx$/)
  })

  it('saves the entry cut to whole days and reloads; a failed save says so and changes nothing', async () => {
    api.getReminderDays.mockResolvedValue({ days: 30 })
    api.listReminders.mockResolvedValue({ rows: [], total: 0 })
    const w = await openDialog(labor)

    api.setReminderDays.mockRejectedValueOnce(new Error('x'))
    w.vm.windowEntry = '45'
    await w.vm.saveWindow()
    expect(toast.error).toHaveBeenCalledWith('设置失败')
    expect(w.emitted('saved')).toBeUndefined()

    api.setReminderDays.mockResolvedValueOnce({ code: 200 })
    api.listReminders.mockClear()
    w.vm.windowEntry = '2.7'
    await w.vm.saveWindow()
    expect(api.setReminderDays).toHaveBeenLastCalledWith('labor', 2)
    expect(toast.success).toHaveBeenCalledWith('已设置合同提前提醒天数为 2 天')
    expect(w.emitted('saved')).toHaveLength(1)
    expect(api.listReminders).toHaveBeenCalledWith('/rsda/baseinfo/laborRemindersList', { pageNum: 1, pageSize: 10, ...reminderRange(2, today) })
  })
})
