// The charts page and the two log pages in Chromium against the real server: the chart
// descriptions (aria-label) of an empty and of a filled staff list, the login log's sorting,
// unlocking and export, and the operation log's detail, delete, clean-up by days and emptying.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import path from 'node:path'
import bcrypt from 'bcryptjs'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, q, newContext, checkPageErrors, aborted, shot, toast, signIn,
  openFromSidebar, launchChromium, rememberServer, artifactsDir, readWorkbook
} from './support.mjs'

const prerequisite = missingPrerequisite()
const CHARTS = 'chart/index'
const LOGINS = 'system/logininfor/index'
const OPERATIONS = 'system/operlog/index'
let server
let browser
let admin

function ready(t) {
  if (prerequisite) t.skip(prerequisite)
  return !prerequisite
}
const one = (sql) => server.sql(sql).trim()

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  browser = await launchChromium(chromium)
  const context = await newContext(browser)
  await rememberServer(context, server)
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  await signIn(server, page, 'admin', server.adminPassword)
  admin = { context, page }
})

after(async () => {
  if (browser) await browser.close()
  if (server) await server.stop()
})

afterEach(checkPageErrors)

const chartReply = (page, type) =>
  page.waitForResponse((r) => r.url().includes('/getChartDataByType?type=' + type))

// The description the chart library writes on a chart's container once it has drawn.
async function ariaOf(page, selector, contains) {
  const handle = await page.waitForFunction(
    ({ selector, contains }) => {
      const e = document.querySelector(selector)
      const holder = e && (e.hasAttribute('aria-label') ? e : e.querySelector('[aria-label]'))
      const label = holder ? holder.getAttribute('aria-label') : ''
      return label.includes(contains) ? label : false
    },
    { selector, contains }
  )
  return handle.jsonValue()
}

test('charts page: an empty staff list draws one "暂无数据" slice, then the counts and shares by sex', async (t) => {
  if (!ready(t)) return
  const { page } = admin
  assert.equal(one('SELECT COUNT(*) FROM baseinfo;'), '0')
  const drawn = chartReply(page, 'sex')
  await openFromSidebar(server, page, CHARTS)
  assert.equal((await (await drawn).json()).data, null)
  for (const chart of ['.chart-count', '.chart-share']) {
    const label = await ariaOf(page, chart, '暂无数据')
    assert.match(label, /暂无数据/)
  }
  await shot(page, 'charts-empty')

  const people = [['8101', '甲', '男'], ['8102', '乙', '男'], ['8103', '丙', '男'], ['8104', '丁', '女'], ['8105', '戊', '女']]
  server.sql(`INSERT INTO baseinfo (bid, name, sex) VALUES ${people.map((p) => `(${p.map(q).join(', ')})`).join(', ')};`)
  const again = chartReply(page, 'sex')
  await page.reload()
  await again
  const counts = await ariaOf(page, '.chart-count', '男')
  assert.match(counts, /男[^女]*3/)
  assert.match(counts, /女[^男]*2/)
  assert.doesNotMatch(counts, /暂无数据/)
  const shares = await ariaOf(page, '.chart-share', '男')
  assert.match(shares, /男[^女]*60/)
  assert.match(shares, /女[^男]*40/)
  await page.waitForTimeout(1200) // the drawing animation, for the picture only
  await shot(page, 'charts-sex')

  // the statistic choice: the titled fields in order, then the age bands
  await page.locator('.stat-choice').click()
  await page.locator('.el-select-dropdown__item:visible', { hasText: '按 年龄' }).waitFor()
  const options = (await page.locator('.el-select-dropdown__item:visible').allInnerTexts()).map((x) => x.trim())
  assert.deepEqual([options[0], options[1], options.at(-1)], ['按 性别', '按 民族', '按 年龄'])
  assert.equal(options.length, 15)
  const ages = chartReply(page, 'nl')
  await page.locator('.el-select-dropdown__item:visible', { hasText: '按 年龄' }).click()
  await ages
  assert.match(await ariaOf(page, '.chart-count', '按 年龄'), /岁/)

  // the charts follow the window's width
  const canvasWidth = () => page.locator('.chart-count canvas').first().evaluate((c) => c.getBoundingClientRect().width)
  const wide = await canvasWidth()
  await page.setViewportSize({ width: 1000, height: 900 })
  await page.waitForFunction((w) => document.querySelector('.chart-count canvas').getBoundingClientRect().width < w - 100, wide)
  await page.setViewportSize({ width: 1440, height: 900 })
  await page.waitForFunction((w) => Math.abs(document.querySelector('.chart-count canvas').getBoundingClientRect().width - w) < 2, wide)

  // without a save dialog the snapshot opens in a new window on a blob: address: one picture
  // as wide as the two charts side by side
  await page.evaluate(() => delete window.showSaveFilePicker)
  const popup = page.waitForEvent('popup')
  await page.getByRole('button', { name: '截图保存' }).click()
  const shown = await popup
  assert.match(shown.url(), /^blob:http:\/\/127\.0\.0\.1:\d+\//)
  const size = await shown.evaluate(async () => {
    const img = document.querySelector('img')
    if (!img.complete) await new Promise((r) => (img.onload = r))
    return { width: img.naturalWidth, height: img.naturalHeight }
  })
  const charts = await page.locator('.chart-count, .chart-share').evaluateAll((els) => els.map((e) => e.getBoundingClientRect()))
  const ratio = 2 // the panels' picture scale
  assert.ok(size.width >= ratio * (charts[0].width + charts[1].width) - 4, JSON.stringify({ size, charts }))
  assert.ok(Math.abs(size.height - ratio * charts[0].height) < 4, JSON.stringify({ size, charts }))
  await shown.close()
  assert.deepEqual(aborted, [])
})

// A sign-in over HTTP with the captcha answered; gives the reply's message and code.
async function attempt(username, password) {
  const cap = await (await fetch(server.origin + '/api/captchaImage')).json()
  const res = await fetch(server.origin + '/api/login', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password, code: server.captchaAnswer(cap.uuid), uuid: cap.uuid })
  })
  return res.json()
}

const tableRows = (page) => page.locator('.el-table__body-wrapper .el-table__row')
async function columnTexts(page, column) {
  const cells = await page.locator(`.el-table__body-wrapper .el-table__row td:nth-child(${column})`).allInnerTexts()
  return cells.map((c) => c.trim())
}
const listReply = (page, route, match = () => true) =>
  page.waitForResponse((r) => r.url().includes(route + '/list?') && match(new URL(r.url()).searchParams))
const confirmBox = (page) => page.locator('.el-message-box').getByRole('button', { name: '确定' }).click()

test('login log: newest first, sorting by user and time, unlocking an encoded name, export', async (t) => {
  if (!ready(t)) return
  const { page } = admin
  server.sql(`DELETE FROM sys_logininfor;
    INSERT INTO sys_logininfor (user_name, ipaddr, login_location, browser, os, status, msg, login_time) VALUES
    ('bob', '127.0.0.1', '内网IP', 'Chrome', 'Linux', '0', '登录成功', '2026-12-01 09:00:00'),
    ('alice', '127.0.0.1', '内网IP', 'Chrome', 'Linux', '1', '密码错误', '2026-12-03 09:00:00'),
    ('carol', '127.0.0.1', '内网IP', 'Chrome', 'Linux', '0', '登录成功', '2026-12-02 09:00:00');`)
  // an account whose name changes an address unless it is encoded, locked by five wrong passwords
  const locked = '锁定 user#1?x=%'
  server.sql(`INSERT INTO sys_user (user_id, user_name, nick_name, password, status) VALUES
    (990500, ${q(locked)}, '锁定者', ${q(bcrypt.hashSync('Right-pass-1', 10))}, '0');`)
  for (let i = 0; i < 5; i++) assert.equal((await attempt(locked, 'wrong')).msg, '密码错误')
  assert.match((await attempt(locked, 'Right-pass-1')).msg, /密码错误次数超过限制/)
  // the login-log rows are written in the background
  const tried = `SELECT COUNT(*) FROM sys_logininfor WHERE user_name = ${q(locked)};`
  for (let i = 0; i < 50 && one(tried) !== '6'; i++) await page.waitForTimeout(100)

  // the rows of the HTTP attempts come newest; the three fixed rows follow by time
  const first = listReply(page, '/system/logininfor', (p) => p.get('orderByColumn') === 'loginTime' && p.get('isAsc') === 'descending')
  await openFromSidebar(server, page, LOGINS)
  await first
  await tableRows(page).first().waitFor()
  let users = await columnTexts(page, 4)
  assert.equal(users[0], locked)
  assert.deepEqual(users.filter((u) => u !== locked), ['alice', 'carol', 'bob'])

  const header = (text) => page.locator('.el-table__header-wrapper th', { hasText: text })
  let sorted = listReply(page, '/system/logininfor', (p) => p.get('orderByColumn') === 'userName' && p.get('isAsc') === 'descending')
  await header('操作用户').click()
  await sorted
  await page.waitForTimeout(100)
  users = await columnTexts(page, 4)
  assert.deepEqual(users.slice(-3), ['carol', 'bob', 'alice'])
  sorted = listReply(page, '/system/logininfor', (p) => p.get('orderByColumn') === 'userName' && p.get('isAsc') === 'ascending')
  await header('操作用户').click()
  await sorted
  await page.waitForTimeout(100)
  users = await columnTexts(page, 4)
  assert.deepEqual(users.slice(0, 3), ['alice', 'bob', 'carol'])
  // a new column starts newest first, the second click turns it
  for (const isAsc of ['descending', 'ascending']) {
    sorted = listReply(page, '/system/logininfor', (p) => p.get('orderByColumn') === 'loginTime' && p.get('isAsc') === isAsc)
    await header('访问时间').click()
    await sorted
  }
  await page.waitForTimeout(100)
  users = await columnTexts(page, 4)
  assert.deepEqual(users.slice(0, 3), ['bob', 'carol', 'alice'])

  // a range of whole days: the first from 00:00:00, the last to 23:59:59
  await page.getByPlaceholder('开始日期').fill('2026-12-02')
  await page.getByPlaceholder('结束日期').fill('2026-12-03')
  await page.getByPlaceholder('结束日期').press('Enter')
  const ranged = listReply(page, '/system/logininfor', (p) => p.has('loginTimeBegin'))
  await page.getByRole('button', { name: '搜索' }).click()
  const range = new URL((await ranged).url()).searchParams
  assert.deepEqual([range.get('loginTimeBegin'), range.get('loginTimeEnd')], ['2026-12-02 00:00:00', '2026-12-03 23:59:59'])
  await page.waitForFunction(() => document.querySelectorAll('.el-table__body-wrapper .el-table__row').length === 2)
  assert.deepEqual(await columnTexts(page, 4), ['carol', 'alice'])
  // the reset drops the range and goes back to the newest first
  const reset = listReply(page, '/system/logininfor', (p) => !p.has('loginTimeBegin') && p.get('orderByColumn') === 'loginTime' && p.get('isAsc') === 'descending')
  await page.getByRole('button', { name: '重置' }).click()
  await reset
  await page.locator('th.descending', { hasText: '访问时间' }).waitFor()
  assert.equal(await page.getByPlaceholder('开始日期').inputValue(), '')

  // unlock the account from one of its rows
  await page.locator('.el-table__body-wrapper .el-table__row', { hasText: locked }).first().locator('.el-checkbox').first().click()
  const unlock = page.waitForRequest((r) => r.url().includes('/unlock/'))
  await page.getByRole('button', { name: '解锁' }).click()
  await page.locator('.el-message-box', { hasText: locked }).waitFor()
  await confirmBox(page)
  const sent = await unlock
  assert.ok(sent.url().endsWith('/system/logininfor/unlock/' + encodeURIComponent(locked)), sent.url())
  await toast(page, `用户${locked}解锁成功`).waitFor()
  assert.equal((await attempt(locked, 'Right-pass-1')).code, 200)
  // its row is written in the background: wait for it before counting the rows below
  const signedIn = `SELECT COUNT(*) FROM sys_logininfor WHERE user_name = ${q(locked)} AND status = '0';`
  for (let i = 0; i < 50 && one(signedIn) === '0'; i++) await page.waitForTimeout(100)

  // export: the ticked row, then (nothing ticked) every row; an independent reader checks
  async function exported(name) {
    await page.getByRole('button', { name: '导出' }).click()
    const download = page.waitForEvent('download')
    await page.locator('.el-dropdown-menu__item:visible', { hasText: '导出全部或选中' }).click()
    const file = await download
    assert.match(file.suggestedFilename(), /^logininfor_\d{13}\.xlsx$/)
    const out = path.join(artifactsDir(), name)
    await file.saveAs(out)
    const sheet = readWorkbook(out)
    const titleRow = sheet.findIndex((r) => r.includes('访问编号'))
    assert.ok(titleRow >= 0, JSON.stringify(sheet.slice(0, 3)))
    const titles = sheet[titleRow]
    return sheet
      .slice(titleRow + 1)
      .filter((r) => r.some(Boolean))
      .map((r) => Object.fromEntries(titles.map((title, i) => [title, r[i]])))
  }
  const ticked = await exported('logininfor-ticked.xlsx')
  assert.equal(ticked.length, 1)
  assert.equal(ticked[0]['操作用户'], locked)
  await page.locator('.el-table__body-wrapper .el-checkbox.is-checked').first().click()
  const all = await exported('logininfor-all.xlsx')
  assert.equal(all.length, Number(one('SELECT COUNT(*) FROM sys_logininfor;')))
  const byUser = (u) => all.find((r) => r['操作用户'] === u)
  assert.equal(byUser('alice')['状态'], '失败')
  assert.equal(byUser('bob')['状态'], '成功')
  assert.equal(byUser('bob')['访问时间'], '2026-12-01 09:00:00')
  await shot(page, 'logininfor')
})

test('operation log: the detail shows its text as text, delete a row, clean up by days, then empty the log', async (t) => {
  if (!ready(t)) return
  const { page } = admin
  server.sql(`DELETE FROM sys_oper_log;
    INSERT INTO sys_oper_log (title, business_type, oper_name, oper_ip, oper_location, status, oper_time) VALUES
    ('新增人员', 1, 'admin', '127.0.0.1', '内网IP', '0', NOW() - INTERVAL 40 DAY),
    ('<img src=x onerror="window.__hit=1">', 3, 'admin', '127.0.0.1', '内网IP', '0', NOW() - INTERVAL 20 DAY),
    ('导入人员', 5, 'clerk', '127.0.0.1', '内网IP', '0', NOW() - INTERVAL 1 DAY);`)
  const first = listReply(page, '/system/operlog', (p) => p.get('orderByColumn') === 'operTime' && p.get('isAsc') === 'descending')
  await openFromSidebar(server, page, OPERATIONS)
  await first
  await tableRows(page).nth(2).waitFor()
  assert.deepEqual(await columnTexts(page, 5), ['导入', '删除', '新增'])

  const risky = tableRows(page).nth(1)
  await risky.dblclick()
  const dialog = page.locator('.el-dialog', { hasText: '操作日志详细' })
  await dialog.waitFor()
  assert.equal((await dialog.locator('.detail-title').innerText()).trim(), '<img src=x onerror="window.__hit=1">')
  assert.equal(await dialog.locator('img').count(), 0)
  assert.equal(await page.evaluate(() => window.__hit), undefined)
  await dialog.getByRole('button', { name: '关 闭' }).click()
  await dialog.waitFor({ state: 'hidden' })

  const riskyId = one(`SELECT oper_id FROM sys_oper_log WHERE business_type = 3;`)
  await risky.locator('.el-checkbox').first().click()
  await page.getByRole('button', { name: '删除' }).first().click()
  await page.locator('.el-message-box', { hasText: riskyId }).waitFor()
  const reloaded = listReply(page, '/system/operlog')
  await confirmBox(page)
  await toast(page, '删除成功').waitFor()
  await reloaded
  assert.equal(one(`SELECT COUNT(*) FROM sys_oper_log WHERE oper_id = ${riskyId};`), '0')
  assert.equal(one(`SELECT COUNT(*) FROM sys_oper_log;`), '2')
  await page.waitForFunction(() => document.querySelectorAll('.el-table__body-wrapper .el-table__row').length === 2)

  // keep the last 10 days: the 40-day-old row goes, the clean-up writes its own row
  await page.getByRole('button', { name: '清理历史' }).click()
  const prompt = page.locator('.el-message-box', { hasText: '请输入要保留的天数' })
  await prompt.locator('input').fill('0')
  await prompt.getByRole('button', { name: '确定' }).click()
  await prompt.getByText('请输入不小于 1 的整数天数').waitFor()
  await prompt.locator('input').fill('10')
  const cleaned = page.waitForResponse((r) => r.url().includes('/system/operlog/cleanHistory?days=10'))
  await prompt.getByRole('button', { name: '确定' }).click()
  assert.equal((await (await cleaned).json()).code, 200)
  await toast(page, '清理成功').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM sys_oper_log WHERE title = '新增人员';`), '0')
  assert.equal(one(`SELECT COUNT(*) FROM sys_oper_log WHERE title = '导入人员';`), '1')
  await page.locator('.el-table__body-wrapper .el-table__row', { hasText: '清理操作日志[保留10天内]' }).waitFor()

  await page.getByRole('button', { name: '清空' }).click()
  await page.locator('.el-message-box', { hasText: '是否确认清空所有操作日志数据项？' }).waitFor()
  await confirmBox(page)
  await toast(page, '清空成功').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM sys_oper_log;`), '0')
  await page.locator('.el-table__empty-block').waitFor()
  await shot(page, 'operlog')
})
