// The Chinese lunar date of a day from 1900-01-31 (正月初一 of 1900) to the end of the lunar
// year 2099 (early February 2100).
//
// One entry per lunar year from 1900: bits 0-3 the leap month (0 = none), bits 4-15 whether
// months 12 … 1 have 30 days (bit 15 is the first month), bit 16 whether the leap month has 30.
const LUNAR_INFO = [
  0x04bd8, 0x04ae0, 0x0a570, 0x054d5, 0x0d260, 0x0d950, 0x16554, 0x056a0, 0x09ad0, 0x055d2, // 1900
  0x04ae0, 0x0a5b6, 0x0a4d0, 0x0d250, 0x1d255, 0x0b540, 0x0d6a0, 0x0ada2, 0x095b0, 0x14977, // 1910
  0x04970, 0x0a4b0, 0x0b4b5, 0x06a50, 0x06d40, 0x1ab54, 0x02b60, 0x09570, 0x052f2, 0x04970, // 1920
  0x06566, 0x0d4a0, 0x0ea50, 0x16a95, 0x05ad0, 0x02b60, 0x186e3, 0x092e0, 0x1c8d7, 0x0c950, // 1930
  0x0d4a0, 0x1d8a6, 0x0b550, 0x056a0, 0x1a5b4, 0x025d0, 0x092d0, 0x0d2b2, 0x0a950, 0x0b557, // 1940
  0x06ca0, 0x0b550, 0x15355, 0x04da0, 0x0a5b0, 0x14573, 0x052b0, 0x0a9a8, 0x0e950, 0x06aa0, // 1950
  0x0aea6, 0x0ab50, 0x04b60, 0x0aae4, 0x0a570, 0x05260, 0x0f263, 0x0d950, 0x05b57, 0x056a0, // 1960
  0x096d0, 0x04dd5, 0x04ad0, 0x0a4d0, 0x0d4d4, 0x0d250, 0x0d558, 0x0b540, 0x0b6a0, 0x195a6, // 1970
  0x095b0, 0x049b0, 0x0a974, 0x0a4b0, 0x0b27a, 0x06a50, 0x06d40, 0x0af46, 0x0ab60, 0x09570, // 1980
  0x04af5, 0x04970, 0x064b0, 0x074a3, 0x0ea50, 0x06b58, 0x05ac0, 0x0ab60, 0x096d5, 0x092e0, // 1990
  0x0c960, 0x0d954, 0x0d4a0, 0x0da50, 0x07552, 0x056a0, 0x0abb7, 0x025d0, 0x092d0, 0x0cab5, // 2000
  0x0a950, 0x0b4a0, 0x0baa4, 0x0ad50, 0x055d9, 0x04ba0, 0x0a5b0, 0x15176, 0x052b0, 0x0a930, // 2010
  0x07954, 0x06aa0, 0x0ad50, 0x05b52, 0x04b60, 0x0a6e6, 0x0a4e0, 0x0d260, 0x0ea65, 0x0d530, // 2020
  0x05aa0, 0x076a3, 0x096d0, 0x04afb, 0x04ad0, 0x0a4d0, 0x1d0b6, 0x0d250, 0x0d520, 0x0dd45, // 2030
  0x0b5a0, 0x056d0, 0x055b2, 0x049b0, 0x0a577, 0x0a4b0, 0x0aa50, 0x1b255, 0x06d20, 0x0ada0, // 2040
  0x14b63, 0x09370, 0x049f8, 0x04970, 0x064b0, 0x168a6, 0x0ea50, 0x06b20, 0x1a6c4, 0x0aae0, // 2050
  0x0a2e0, 0x0d2e3, 0x0c960, 0x0d557, 0x0d4a0, 0x0da50, 0x05d55, 0x056a0, 0x0a6d0, 0x055d4, // 2060
  0x052d0, 0x0a9b8, 0x0a950, 0x0b4a0, 0x0b6a6, 0x0ad50, 0x055a0, 0x0aba4, 0x0a5b0, 0x052b0, // 2070
  0x0b273, 0x06930, 0x07337, 0x06aa0, 0x0ad50, 0x14b55, 0x04b60, 0x0a570, 0x054e4, 0x0d160, // 2080
  0x0e968, 0x0d520, 0x0daa0, 0x16aa6, 0x056d0, 0x04ae0, 0x0a9d4, 0x0a2d0, 0x0d150, 0x0f252 // 2090
]

export const FIRST_YEAR = 1900
export const LAST_YEAR = FIRST_YEAR + LUNAR_INFO.length - 1

const MONTH_NAMES = ['正', '二', '三', '四', '五', '六', '七', '八', '九', '十', '冬', '腊']
const DAY_TENS = ['初', '十', '廿', '三']
const DAY_UNITS = ['一', '二', '三', '四', '五', '六', '七', '八', '九', '十']

const info = (year) => LUNAR_INFO[year - FIRST_YEAR]

// The leap month of a lunar year (1-12), 0 when it has none.
export function leapMonth(year) {
  return info(year) & 0xf
}

function leapDays(year) {
  if (!leapMonth(year)) return 0
  return info(year) & 0x10000 ? 30 : 29
}

// Days of an ordinary month (1-12) of a lunar year.
export function monthDays(year, month) {
  return info(year) & (0x10000 >> month) ? 30 : 29
}

function yearDays(year) {
  let sum = 0
  for (let m = 1; m <= 12; m++) sum += monthDays(year, m)
  return sum + leapDays(year)
}

// Whole days between two calendar dates, free of clock changes.
const DAY_MS = 86400000
const dayNumber = (y, m, d) => Math.round(Date.UTC(y, m - 1, d) / DAY_MS)
const EPOCH = dayNumber(1900, 1, 31)

// The lunar date of a local calendar date: { year, month, day, leap }, or null outside the table.
export function toLunar(date) {
  let offset = dayNumber(date.getFullYear(), date.getMonth() + 1, date.getDate()) - EPOCH
  if (offset < 0) return null
  let year = FIRST_YEAR
  for (; year <= LAST_YEAR; year++) {
    const days = yearDays(year)
    if (offset < days) break
    offset -= days
  }
  if (year > LAST_YEAR) return null
  const leap = leapMonth(year)
  for (let month = 1; month <= 12; month++) {
    const days = monthDays(year, month)
    if (offset < days) return { year, month, day: offset + 1, leap: false }
    offset -= days
    if (month === leap) {
      const ld = leapDays(year)
      if (offset < ld) return { year, month, day: offset + 1, leap: true }
      offset -= ld
    }
  }
  return null
}

export function dayName(day) {
  if (day === 10) return '初十'
  if (day === 20) return '二十'
  if (day === 30) return '三十'
  return DAY_TENS[Math.floor(day / 10)] + DAY_UNITS[(day - 1) % 10]
}

// "闰四月初一", "腊月廿九"; "" outside the table.
export function lunarText(date) {
  const l = toLunar(date)
  if (!l) return ''
  return (l.leap ? '闰' : '') + MONTH_NAMES[l.month - 1] + '月' + dayName(l.day)
}
