// The dashboard in Chromium against the real server: the figures, the reminder cards and their
// detail dialog (window, workbook, printout), the latest operations, the log warning once per
// sign-in, and a clerk's dashboard without toasts. Dates are seeded relative to today.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import path from 'node:path'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, q, checkPageErrors, aborted, shot, toast, signIn, openFromSidebar,
  launchChromium, artifactsDir, menuChain, readWorkbook, routeOf, readyGuard, signedIn, shutDown,
  addRoleUser, newContext, rememberServer
} from './support.mjs'

const prerequisite = missingPrerequisite()
let server
let browser
let admin

const ready = readyGuard(prerequisite)
const one = (sql) => server.sql(sql).trim()

// Today in the server's zone, and calendar arithmetic on "YYYY-MM-DD" texts.
const TODAY = new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Shanghai' }).format(new Date())
function shift(text, days, years = 0) {
  const [y, m, d] = text.split('-').map(Number)
  return new Date(Date.UTC(y + years, m - 1, d + days)).toISOString().slice(0, 10)
}
// A birth date in a leap year whose next birthday is `days` from today.
function birthIn(days) {
  const md = shift(TODAY, days).slice(5)
  return `1992-${md}`
}

const BIRTHDAYS = [
  ['8001', '生日甲', '男', 1],
  ['8002', '生日乙', '女', 2],
  ['8003', '<b>生日戊</b>', '女', 3],
  ['8004', '生日丙', '男', 5],
  ['8005', '生日丁', '女', 6]
]

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  server.sql(`INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name, order_num) VALUES (300, 100, '0,100', '综合部', 1);`)
  const people = [
    ...BIRTHDAYS.map(([bid, name, sex, days]) => [bid, name, sex, birthIn(days)]),
    ['8101', '合同甲', '女', '1985-01-15'],
    ['8102', '离职者', '男', birthIn(1)]
  ]
  server.sql(`INSERT INTO baseinfo (bid, name, sex, birth_date, department, create_time, sflz) VALUES ${people
    .map(([bid, name, sex, birth]) => `(${q(bid)}, ${q(name)}, ${q(sex)}, ${q(birth)}, '综合部', ${q(TODAY)}, ${bid === '8102' ? 1 : 0})`)
    .join(', ')};`)
  server.sql(`INSERT INTO contracts (bid, contract_number, contract_type, sign_date, expiry_date, status) VALUES
    ('8101', 'HT-0001', '固定期限', ${q(shift(TODAY, 0, -1))}, ${q(shift(TODAY, 4))}, '履行中');`)
  // six operations, the newest last
  server.sql(`INSERT INTO sys_oper_log (title, business_type, oper_name, oper_time) VALUES ${[1, 2, 3, 4, 5, 6]
    .map((i) => `('新增角色${i}', 1, 'tester', ${q(`${TODAY} 08:0${i}:00`)})`)
    .join(', ')};`)
  // a clerk who may open the personnel page and nothing more (no operation log)
  addRoleUser(server, { id: 990500, name: 'dclerk', nick: '文员', password: 'Passw0rd-1', role: '文员', sort: 7, menus: menuChain(server, 'files/baseinfo/index') })
  browser = await launchChromium(chromium)
  admin = await signedIn(browser, server, 'admin', server.adminPassword)
})

after(() => shutDown(browser, server))

afterEach(checkPageErrors)

const card = (page, key) => page.locator(`.reminder-card[data-reminder="${key}"]`)
const stat = (page, key) => page.locator(`.stat-card[data-stat="${key}"]`)

async function dashboardLoaded(page) {
  await page.locator('.stat-card .stat-value', { hasNotText: '-' }).first().waitFor()
  await card(page, 'birthday').locator('.reminder-item').first().waitFor()
}

test('the dashboard shows the figures, the nearest reminders and the latest operations, and asks no outside address', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await dashboardLoaded(page)
  const active = one('SELECT COUNT(*) FROM baseinfo WHERE sflz = 0;')
  assert.equal((await stat(page, 'staffTotal').locator('.stat-value').textContent()).trim(), active)
  assert.equal((await stat(page, 'laborContract').locator('.stat-value').textContent()).trim(), '1')
  for (const key of ['trainingCount', 'certExpiryCount']) {
    assert.equal((await stat(page, key).locator('.stat-value').textContent()).trim(), '0')
    assert.match(await stat(page, key).locator('.stat-trend').textContent(), /持平/)
  }
  // everyone was added this month: up by the count, with the server's trend text
  assert.match(await stat(page, 'staffTotal').locator('.stat-trend').textContent(), new RegExp(`${active}\\s*本月新增${active}`))
  assert.equal(await stat(page, 'staffTotal').locator('.trend-up').count(), 1)

  // birthdays: five in the window (the one who left is not), the nearest three shown
  const birthdays = card(page, 'birthday')
  assert.equal((await birthdays.locator('.el-badge__content').textContent()).trim(), '5')
  const items = birthdays.locator('.reminder-item')
  assert.equal(await items.count(), 3)
  assert.match(await items.nth(0).textContent(), /生日甲.*明天/)
  assert.match(await items.nth(0).getAttribute('class'), /urgent/)
  assert.match(await items.nth(2).textContent(), /<b>生日戊<\/b>.*3天后/)
  assert.match(await items.nth(2).getAttribute('class'), /urgent/)
  assert.equal(await birthdays.locator('b').count(), 0)

  const contract = card(page, 'labor').locator('.reminder-item')
  assert.equal(await contract.count(), 1)
  assert.match(await contract.textContent(), /合同甲.*4天后/)
  assert.doesNotMatch(await contract.getAttribute('class'), /urgent/)
  assert.equal(await card(page, 'labor').getByText('查看更多').count(), 0)

  // the newest five operations, and a way to the rest
  const ops = page.locator('.operation-card .el-timeline-item')
  assert.equal(await ops.count(), 5)
  assert.match(await ops.nth(0).textContent(), new RegExp(`${TODAY} 08:06:00.*tester 新增角色6`))
  await page.locator('.operation-card').getByText('查看更多').waitFor()

  // the charts describe themselves: two men and four women (the one who left does not count)
  const label = async (type, part) =>
    page.locator(`.chart-card[data-chart="${type}"] [aria-label*="${part}"]`).first().getAttribute('aria-label')
  const sexes = await label('sex', '男')
  assert.match(sexes, /男[^女]*2/)
  assert.match(sexes, /女[^男]*4/)
  assert.match(await label('department', '综合部'), /综合部的数据是6(?!\d)/)

  // the greeting: without weather settings the clock, and nothing asked outside
  assert.match(await page.locator('.lunar-line').textContent(), /^农历 (闰)?[正二三四五六七八九十冬腊]月(初|十|廿|二十|三十)/)
  assert.match(await page.locator('.date-day').textContent(), /^\d\d$/)
  await page.locator('.weather-line', { hasText: /^(上午|中午|下午|晚上) \d\d:\d\d:\d\d ，祝您工作愉快！$/ }).waitFor()
  await shot(page, 'dashboard')
  assert.deepEqual(aborted, [])
})

test('the birthday details list, export and print the range, and a window of 400 is saved as 365', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page, context } = admin
  await dashboardLoaded(page)
  await card(page, 'birthday').getByText('查看更多').click()
  const dialog = page.locator('.el-dialog', { hasText: '生日提醒详情' })
  const rows = dialog.locator('.el-table__body-wrapper .el-table__row')
  await rows.first().waitFor()
  assert.equal(await rows.count(), 5)
  assert.match(await rows.nth(0).textContent(), /8001.*生日甲.*明天/)

  const download = page.waitForEvent('download')
  await dialog.getByRole('button', { name: '导出Excel' }).click()
  const file = await download
  assert.match(file.suggestedFilename(), /^生日提醒_\d+\.xlsx$/)
  const saved = path.join(artifactsDir(), 'birthday-reminders.xlsx')
  await file.saveAs(saved)
  const cells = readWorkbook(saved).flat()
  for (const [bid, name] of BIRTHDAYS) {
    assert.ok(cells.includes(bid), `${bid} in the workbook`)
    assert.ok(cells.includes(name), `${name} in the workbook`)
  }
  assert.ok(!cells.includes('离职者'))

  const popup = context.waitForEvent('page')
  await dialog.getByRole('button', { name: '打印预览' }).click()
  const win = await popup
  await win.waitForLoadState()
  const html = await win.content()
  assert.match(html, /生日提醒详情/)
  assert.match(html, /<td style="color:#f56c6c;font-weight:bold">明天<\/td>/)
  assert.match(html, /&lt;b&gt;生日戊&lt;\/b&gt;/)
  assert.equal(await win.locator('td b').count(), 0)
  await win.close()

  const entry = dialog.locator('.window-input input')
  await entry.fill('400')
  await dialog.getByRole('button', { name: '设置天数' }).click()
  await toast(page, '提醒天数不能大于365天').waitFor()
  await toast(page, '已设置生日提前提醒天数为 365 天').waitFor()
  assert.equal(await entry.inputValue(), '365')
  assert.equal(one('SELECT birthday_reminder_days FROM baseset WHERE id = 1;'), '365')
  await dialog.locator('.el-dialog__headerbtn').click()
  server.sql('UPDATE baseset SET birthday_reminder_days = 7 WHERE id = 1;')
})

const warning = (page) => page.locator('.el-message-box', { hasText: '当前操作日志超过' })

test('an operation log one row over its limit warns once per sign-in', { timeout: 90000 }, async (t) => {
  if (!ready(t)) return
  const count = Number(one('SELECT COUNT(*) FROM sys_oper_log;'))
  server.sql(`UPDATE baseset SET is_reminder_loginfo = 0, is_reminder_operinfo = 1, oper_number = ${count} WHERE id = 1;`)
  const { context, page } = await signedIn(browser, server, 'admin', server.adminPassword)
  try {
    await dashboardLoaded(page)
    await page.waitForTimeout(1000)
    assert.equal(await warning(page).count(), 0, 'a log of exactly its limit gives no warning')

    server.sql(`INSERT INTO sys_oper_log (title, business_type, oper_name, oper_time) VALUES ('修改角色', 2, 'tester', NOW());`)
    await signIn(server, page, 'admin', server.adminPassword)
    await warning(page).waitFor()
    assert.match(await warning(page).textContent(), new RegExp(`当前操作日志超过${count}条！`))
    await warning(page).getByRole('button', { name: '我知道了' }).click()
    await warning(page).waitFor({ state: 'hidden' })

    // away and back within the same sign-in: no second warning
    await openFromSidebar(server, page, 'files/baseinfo/index')
    await page.goBack()
    await page.waitForURL((u) => u.pathname === '/index')
    await dashboardLoaded(page)
    await page.waitForTimeout(1000)
    assert.equal(await warning(page).count(), 0)

    // the next sign-in warns again, and "前去处理" opens the operation log
    await signIn(server, page, 'admin', server.adminPassword)
    await warning(page).waitFor()
    await warning(page).getByRole('button', { name: '前去处理' }).click()
    await page.waitForURL((u) => u.pathname.includes('operlog'))
  } finally {
    server.sql('UPDATE baseset SET is_reminder_loginfo = 1, oper_number = 50 WHERE id = 1;')
    await context.close()
  }
})

test('a clerk without the operation log\'s list right gets no log warning and asks for no latest operations', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const count = Number(one('SELECT COUNT(*) FROM sys_oper_log;'))
  server.sql(`UPDATE baseset SET is_reminder_loginfo = 0, is_reminder_operinfo = 1, oper_number = ${count - 1} WHERE id = 1;`)
  const asked = []
  const context = await newContext(browser)
  await rememberServer(context, server)
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  page.on('request', (r) => { if (new URL(r.url()).pathname.includes('/operlog/')) asked.push(r.url()) })
  try {
    await signIn(server, page, 'dclerk', 'Passw0rd-1')
    await dashboardLoaded(page)
    await page.waitForTimeout(1500)
    assert.equal(await warning(page).count(), 0)
    assert.equal(await page.locator('.el-message-box', { hasText: '当前操作日志超过' }).count(), 0)
    assert.deepEqual(asked, [])
  } finally {
    server.sql('UPDATE baseset SET is_reminder_loginfo = 1, oper_number = 50 WHERE id = 1;')
    await context.close()
  }
})

test('a clerk without the operation log sees the dashboard without a toast', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { context, page } = await signedIn(browser, server, 'dclerk', 'Passw0rd-1')
  try {
    await dashboardLoaded(page)
    await page.locator('.operation-card', { hasText: '暂无动态' }).waitFor()
    assert.equal((await stat(page, 'staffTotal').locator('.stat-value').textContent()).trim(), one('SELECT COUNT(*) FROM baseinfo WHERE sflz = 0;'))
    await page.waitForTimeout(1500)
    assert.equal(await page.locator('.el-message, .el-notification, .el-message-box').count(), 0)
    await shot(page, 'dashboard-clerk')
    assert.deepEqual(aborted, [])

    // a shortcut without a page of the clerk's does nothing; one with a page opens it
    await page.locator('.shortcut', { hasText: '劳动合同' }).click()
    await page.waitForTimeout(300)
    assert.equal(new URL(page.url()).pathname, '/index')
    await page.locator('.shortcut', { hasText: '基础档案' }).click()
    await page.waitForURL((u) => u.pathname === routeOf(server, 'files/baseinfo/index'))
  } finally {
    await context.close()
  }
})

// The corners of every text of `scope`'s charts on the screen, its rotation included.
function chartTexts(root) {
  return [...root.querySelectorAll('svg text')].map((el) => {
    const box = el.getBBox()
    const m = el.getScreenCTM()
    const at = (x, y) => ({ x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f })
    return {
      text: el.textContent,
      corners: [at(box.x, box.y), at(box.x + box.width, box.y), at(box.x + box.width, box.y + box.height), at(box.x, box.y + box.height)]
    }
  })
}

// Two convex quadrilaterals overlap unless one of their edge normals separates them.
function overlap(a, b) {
  for (const quad of [a, b]) {
    for (let i = 0; i < 4; i++) {
      const p = quad[i]
      const q2 = quad[(i + 1) % 4]
      const n = { x: q2.y - p.y, y: p.x - q2.x }
      const span = (pts) => pts.map((v) => v.x * n.x + v.y * n.y)
      const sa = span(a)
      const sb = span(b)
      if (Math.max(...sa) <= Math.min(...sb) + 0.5 || Math.max(...sb) <= Math.min(...sa) + 0.5) return false
    }
  }
  return true
}

test('the dashboard charts are drawn as SVG with whole labels and axis names that do not overlap', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const DEPARTMENTS = ['财务部', '人力资源部', '技术中心', '综合办公室', '市场营销部']
  server.sql(`INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name, order_num) VALUES ${DEPARTMENTS
    .map((d, i) => `(${310 + i}, 100, '0,100', ${q(d)}, ${i + 2})`)
    .join(', ')};`)
  server.sql(`INSERT INTO baseinfo (bid, name, sex, department, educational, create_time, sflz) VALUES ${DEPARTMENTS
    .map((d, i) => `(${q(`87${i}0`)}, ${q(`图表人${i}`)}, ${q(i % 2 ? '女' : '男')}, ${q(d)}, ${q(['硕士研究生', '大学本科', '高中', '大学专科', '博士研究生'][i])}, ${q(TODAY)}, 0)`)
    .join(', ')};`)
  const { context, page } = await signedIn(browser, server, 'admin', server.adminPassword)
  try {
    await dashboardLoaded(page)
    const panels = page.locator('.chart-panel')
    assert.equal(await panels.count(), 3)
    const bar = panels.nth(2)
    for (const d of DEPARTMENTS) await bar.locator('svg text', { hasText: d }).first().waitFor()
    await page.waitForTimeout(800) // the labels' own animation
    await shot(page, 'dashboard-charts')
    for (let i = 0; i < 3; i++) {
      const texts = await panels.nth(i).evaluate(chartTexts)
      assert.ok(texts.length > 0, `chart ${i} has its texts in the page`)
      for (const { text } of texts) assert.doesNotMatch(text, /(\.\.\.|…)$/, `chart ${i}: "${text}"`)
    }
    const names = (await bar.evaluate(chartTexts)).filter((x) => DEPARTMENTS.includes(x.text) || x.text === '综合部')
    assert.ok(names.length >= DEPARTMENTS.length, names.map((x) => x.text).join(','))
    for (let i = 0; i < names.length; i++) {
      for (let j = i + 1; j < names.length; j++) {
        assert.equal(overlap(names[i].corners, names[j].corners), false, `"${names[i].text}" and "${names[j].text}" overlap`)
      }
    }
  } finally {
    server.sql(`DELETE FROM baseinfo WHERE bid LIKE '87_0';`)
    server.sql('DELETE FROM department_set WHERE dept_id BETWEEN 310 AND 314;')
    await context.close()
  }
})
