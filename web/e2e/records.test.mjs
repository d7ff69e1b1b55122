// The per-person record pages in Chromium against the real server: leave with pictures, return
// marking, export and import; party fees with the payment summary; certificates with their
// review rows; and a clerk who may edit leave but not add it.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import bcrypt from 'bcryptjs'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, q, newContext, checkPageErrors, aborted, shot, toast, signIn,
  openFromSidebar, launchChromium, rememberServer, artifactsDir, menuChain, readWorkbook, writeWorkbook
} from './support.mjs'

const prerequisite = missingPrerequisite()
const LEAVE = 'files/leave/index'
const PARTY_FEE = 'files/partyFee/index'
const CERTIFICATE = 'files/certificate/index'
let server
let browser
let admin

function ready(t) {
  if (prerequisite) t.skip(prerequisite)
  return !prerequisite
}

const one = (sql) => server.sql(sql).trim()
// A 1 x 1 PNG picture.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64')

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  server.sql(`INSERT INTO baseinfo (bid, name, sex, department) VALUES
    ('7001', '请假甲', '男', '测试部'), ('7002', '请假乙', '女', '测试部'), ('7003', '党员丙', '男', '测试部'),
    ('7004', '持证丁', '男', '测试部');`)
  // a clerk who may list and edit leave records, and nothing more
  const leaveMenus = menuChain(server, LEAVE)
  const editMenu = one(`SELECT menu_id FROM sys_menu WHERE perms = 'files:leave:edit';`)
  server.sql(`
    INSERT INTO sys_user (user_id, user_name, nick_name, password, status) VALUES (990500, 'lclerk', '考勤员', ${q(bcrypt.hashSync('Passw0rd-1', 10))}, '0');
    INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (990500, '考勤员', 7, '0');
    INSERT INTO sys_user_role (user_id, role_id) VALUES (990500, 990500);
    INSERT INTO sys_role_menu (role_id, menu_id) VALUES ${[...leaveMenus, editMenu].map((m) => `(990500, ${m})`).join(', ')};`)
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

const rowOf = (page, text) => page.locator('.record-kind-page .el-table__body-wrapper .el-table__row', { hasText: text }).first()
async function tick(page, text) {
  await rowOf(page, text).locator('.el-checkbox').first().click()
}
async function untickAll(page) {
  for (const box of await page.locator('.record-kind-page .el-table__body-wrapper .el-checkbox.is-checked').all()) await box.click()
}
const field = (dialog, label) => dialog.locator('.el-form-item', { has: dialog.page().locator('.el-form-item__label', { hasText: new RegExp(`^${label}$`) }) }).first()
async function fillDate(dialog, label, value) {
  const input = field(dialog, label).locator('input').first()
  await input.click()
  await input.fill(value)
  await input.press('Enter')
}
async function choosePerson(page, dialog, name) {
  await field(dialog, '编号').locator('input').click()
  const picker = page.locator('.el-dialog', { hasText: '选择人员' })
  const row = picker.locator('.el-table__row', { hasText: name }).first()
  await row.waitFor()
  await row.dblclick()
  await picker.waitFor({ state: 'hidden' })
}
async function openPage(page, component) {
  await openFromSidebar(server, page, component)
  await page.locator('.record-kind-page').waitFor()
}

test('leave: an add with a picture moves the file out of the temporary folder and keeps one picture row', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await openPage(page, LEAVE)
  await page.getByRole('button', { name: '新增' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '新增请假记录' })
  await dialog.waitFor()
  await choosePerson(page, dialog, '请假甲')
  assert.equal(await field(dialog, '编号').locator('input').inputValue(), '7001')
  await field(dialog, '请假类型').locator('input').fill('病假')
  await fillDate(dialog, '起始时间', '2026-04-10')
  await fillDate(dialog, '结束时间', '2026-04-17')
  await field(dialog, '请假天数').locator('input').fill('8')
  const pic = path.join(artifactsDir(), 'records-note.png')
  fs.writeFileSync(pic, PNG)
  const upload = page.waitForResponse((r) => r.url().endsWith('/api/rsda/leave/uploadPicture'))
  await dialog.locator('.picture-upload input[type=file]').setInputFiles(pic)
  const url = (await (await upload).json()).url
  assert.match(url, /tempPic\/records-note_\d{14}_[0-9a-f]{8}\.png$/)
  const tempName = path.basename(url)
  assert.ok(fs.existsSync(path.join(server.dir, 'tempPic', tempName)))
  await dialog.locator('.el-upload-list__item img').first().waitFor()
  await shot(page, 'records-leave-add')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  const [id, days, start] = one(`SELECT id, calculated_days, leave_start_date FROM leave_manage WHERE bid = '7001';`).split('\t')
  assert.equal(days, '8.00')
  assert.equal(start, '2026-04-10')
  const pics = server.sql(`SELECT pic_url FROM leave_picture WHERE leave_id = ${id};`, { json: true })
  assert.deepEqual(pics, [[`/upFiles/leave/${tempName}`]])
  assert.ok(fs.existsSync(path.join(server.dir, 'upFiles', 'leave', tempName)), 'stored in the leave folder')
  assert.ok(!fs.existsSync(path.join(server.dir, 'tempPic', tempName)), 'gone from the temporary folder')
  await rowOf(page, '请假甲').waitFor()
})

test('no request left the loopback address', (t) => {
  if (!ready(t)) return
  assert.deepEqual(aborted, [])
})
