// Notices, the inbox and the online sessions in Chromium against the real server: a notice to
// one clerk released, counted on the clerk's bell and read in the inbox with its markup shown as
// text; the clerk's session forced out; the administrator's own session forced out.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import path from 'node:path'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, q, checkPageErrors, shot, toast, openFromSidebar, launchChromium,
  menuChain, routeOf, artifactsDir, readWorkbook, readyGuard, signedIn, shutDown, addRoleUser
} from './support.mjs'

const prerequisite = missingPrerequisite()
const NOTICES = 'system/annountcement/index'
const INBOX = 'system/myannountcement/index'
const SESSIONS = 'system/onlineuser/index'
const CLERK = { id: 990500, name: 'nclerk', password: 'Passw0rd-n1' }
const TITLE = '给档案员的通知'
const BODY = '<img src=x onerror="window.__noticeHit=1">\n第二行：请查收'
let server
let browser
let admin
let clerk

const ready = readyGuard(prerequisite)
const one = (sql) => server.sql(sql).trim()

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  // a clerk who may read the own inbox and nothing more
  addRoleUser(server, { ...CLERK, nick: '档案员', role: '收信员', sort: 7, menus: menuChain(server, INBOX) })
  browser = await launchChromium(chromium)
  admin = await signedIn(browser, server, 'admin', server.adminPassword)
})

after(() => shutDown(browser, server))

afterEach(checkPageErrors)

const rowIn = (scope, text) => scope.locator('.el-table__body-wrapper .el-table__row', { hasText: text }).first()
// Pages of open tabs stay in the document: rows are looked for in one page's own container.
const rowOf = (page, container, text) => rowIn(page.locator(container), text)
const confirmBox = (page) => page.locator('.el-message-box').getByRole('button', { name: '确定' })
const badge = (page) => page.locator('.notice-bell .el-badge__content')

test('a notice released to the clerk is counted on the bell and read as text in the inbox', { timeout: 90000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await openFromSidebar(server, page, NOTICES)
  await page.getByRole('button', { name: '新增' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '新增通告消息' })
  await dialog.waitFor()
  await dialog.locator('.el-form-item', { hasText: '标题' }).first().locator('input').fill(TITLE)
  await dialog.locator('.el-radio', { hasText: '指定用户' }).click()
  await dialog.getByRole('button', { name: '选择用户' }).click()
  const picker = page.getByRole('dialog', { name: '选择用户' })
  await rowIn(picker, CLERK.name).click()
  await picker.getByRole('button', { name: '确 定' }).click()
  assert.equal(await dialog.locator('.recipients input').inputValue(), CLERK.name)
  await dialog.locator('textarea').fill(BODY)
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  assert.equal(one(`SELECT CONCAT(msg_type, '|', user_ids, '|', send_status) FROM sys_annountcement WHERE title = ${q(TITLE)};`), `USER|${CLERK.name}|0`)

  await rowOf(page, '.annountcement-page', TITLE).getByRole('button', { name: '发布' }).click()
  await confirmBox(page).click()
  await toast(page, '发布成功').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM sys_annountcement_send WHERE user_id = ${CLERK.id} AND read_flag = '0';`), '1')
  await rowOf(page, '.annountcement-page', TITLE).locator('.el-tag', { hasText: '已发布' }).waitFor()

  // the administrator's detail shows the body as text, with its line break
  await rowOf(page, '.annountcement-page', TITLE).getByRole('button', { name: '详情' }).click()
  const detail = page.locator('.notice-detail .notice-body')
  await detail.waitFor()
  assert.equal(await detail.innerText(), BODY)
  assert.equal(await detail.locator('img').count(), 0)
  assert.equal(await detail.locator('br').count(), 1)
  await shot(page, 'notices-detail')
  await page.locator('.notice-detail').getByRole('button', { name: '关 闭' }).click()

  clerk = await signedIn(browser, server, CLERK.name, CLERK.password)
  const cp = clerk.page
  await badge(cp).filter({ hasText: /^1$/ }).waitFor()
  await shot(cp, 'notices-clerk-badge')
  await cp.locator('.notice-bell').click()
  await cp.waitForURL((u) => u.pathname === routeOf(server, INBOX))
  await rowOf(cp, '.myannountcement-page', TITLE).getByRole('button', { name: '查看' }).click()
  const reading = cp.locator('.inbox-reading .notice-body')
  await reading.waitFor()
  assert.equal(await reading.innerText(), BODY)
  assert.equal(await reading.locator('img').count(), 0)
  await badge(cp).waitFor({ state: 'hidden' })
  assert.equal(await cp.evaluate(() => window.__noticeHit), undefined)
  assert.equal(one(`SELECT read_flag FROM sys_annountcement_send WHERE user_id = ${CLERK.id};`), '1')
  await shot(cp, 'notices-clerk-read')
  await cp.locator('.inbox-reading').getByRole('button', { name: '关 闭' }).click()
  await rowOf(cp, '.myannountcement-page', TITLE).locator('.el-tag', { hasText: '已读' }).waitFor()
})

test('the notices export with the words of their codes', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  if (!clerk) return t.skip('needs the notice test')
  const { page } = admin
  await openFromSidebar(server, page, NOTICES)
  await rowOf(page, '.annountcement-page', TITLE).waitFor()
  await page.locator('.annountcement-page').getByRole('button', { name: '导出' }).click()
  const download = page.waitForEvent('download')
  await page.locator('.el-dropdown-menu__item:visible', { hasText: '导出全部或选中' }).click()
  const file = await download
  assert.match(file.suggestedFilename(), /^annt_\d{13}\.xlsx$/)
  const out = path.join(artifactsDir(), 'notices-export.xlsx')
  await file.saveAs(out)
  const [head, row] = readWorkbook(out)
  const cell = (title) => row[head.indexOf(title)]
  assert.equal(cell('公告标题'), TITLE)
  assert.equal(cell('消息内容'), BODY)
  assert.deepEqual([cell('消息类型'), cell('优先级'), cell('通告对象'), cell('发布状态'), cell('发布指定的用户')],
    ['通知公告', '中', '指定用户', '已发布', CLERK.name])
})

test('forcing out the clerk gives the clerk the re-login box', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  if (!clerk) return t.skip('needs the notice test')
  const { page } = admin
  await openFromSidebar(server, page, SESSIONS)
  const before = server.sessionKeys().length
  await rowOf(page, '.onlineuser-page', CLERK.name).waitFor()
  await shot(page, 'notices-sessions')
  await rowOf(page, '.onlineuser-page', CLERK.name).getByRole('button', { name: '强退' }).click()
  await confirmBox(page).click()
  await toast(page, '强退成功').waitFor()
  assert.equal(server.sessionKeys().length, before - 1)
  await rowOf(page, '.onlineuser-page', CLERK.name).waitFor({ state: 'detached' })
  assert.equal(one(`SELECT COUNT(*) FROM sys_oper_log WHERE title = ${q(`强制退出用户[${CLERK.name}]`)};`), '1')

  const cp = clerk.page
  await cp.locator('.myannountcement-page').getByRole('button', { name: '搜索' }).click()
  const box = cp.locator('.el-message-box', { hasText: '登录状态已过期，您可以继续留在该页面，或者重新登录' })
  await box.waitFor()
  await shot(cp, 'notices-clerk-relogin')
  await box.getByRole('button', { name: '重新登录' }).click()
  await cp.waitForURL((u) => u.pathname === '/login')
  // the administrator's own page goes on
  await page.locator('.onlineuser-page').getByRole('button', { name: '搜索' }).click()
  await rowOf(page, '.onlineuser-page', 'admin').waitFor()
})

test('forcing out the own session signs this browser out and loads the login page', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page, context } = admin
  if (new URL(page.url()).pathname !== routeOf(server, SESSIONS)) await openFromSidebar(server, page, SESSIONS)
  const own = rowOf(page, '.onlineuser-page', 'admin')
  await own.locator('.el-tag', { hasText: '当前' }).waitFor()
  await own.getByRole('button', { name: '强退' }).click()
  await confirmBox(page).click()
  await page.waitForURL((u) => u.pathname === '/login')
  assert.equal((await context.cookies()).some((c) => c.name === 'Admin-Token'), false)
  assert.equal(server.sessionKeys().length, 0)
  await page.getByRole('button', { name: '登 录' }).waitFor()
  await shot(page, 'notices-own-session')
})

test('a clerk whose role holds only the personnel menus opens a notice to all from the bell, reads it, and the count goes down', { timeout: 90000 }, async (t) => {
  if (!ready(t)) return
  // Last in the file: its notice and its session would change what the tests above count.
  const FILER = { id: 990510, name: 'pclerk', password: 'Passw0rd-p1' }
  addRoleUser(server, { ...FILER, nick: '人事员', role: '人事员', sort: 8, menus: menuChain(server, 'files/baseinfo/index') })
  assert.equal(one(`SELECT COUNT(*) FROM sys_role_menu WHERE role_id = ${FILER.id} AND menu_id = 104;`), '0')
  const title = '致全体用户'
  server.sql(`INSERT INTO sys_annountcement (title, msg_content, sender, priority, msg_category, msg_type, send_status, send_time, create_time)
    VALUES (${q(title)}, '全体请查收', 'admin', 'L', '1', 'ALL', '1', NOW(), NOW());`)
  server.sql(`INSERT INTO sys_annountcement_send (annt_id, user_id, read_flag, create_time)
    SELECT id, ${FILER.id}, '0', NOW() FROM sys_annountcement WHERE title = ${q(title)};`)
  const { context, page } = await signedIn(browser, server, FILER.name, FILER.password)
  try {
    await badge(page).filter({ hasText: /^1$/ }).waitFor()
    // the menu entry stays where the role has it: not in this clerk's side menu
    assert.equal(await page.locator('.sidebar-container').getByText('我的消息', { exact: true }).count(), 0)
    await page.locator('.notice-bell').click()
    await page.waitForURL((u) => u.pathname === '/system/myannountcement')
    await rowOf(page, '.myannountcement-page', title).getByRole('button', { name: '查看' }).click()
    const reading = page.locator('.inbox-reading .notice-body')
    await reading.waitFor()
    assert.equal(await reading.innerText(), '全体请查收')
    await badge(page).waitFor({ state: 'hidden' })
    assert.equal(one(`SELECT read_flag FROM sys_annountcement_send WHERE user_id = ${FILER.id};`), '1')
    assert.equal(await page.locator('.el-message', { hasText: /401|404|没有权限/ }).count(), 0)
    await shot(page, 'notices-filer-read')
  } finally {
    await context.close()
  }
})
