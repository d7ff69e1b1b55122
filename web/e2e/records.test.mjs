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

// The page shown now (the pages of other open tabs stay in the document, hidden).
const shown = (page, css) => page.locator(css).filter({ visible: true })
const rowOf = (page, text) => shown(page, '.record-kind-page').locator('.el-table__body-wrapper .el-table__row', { hasText: text }).first()
async function tick(page, text) {
  await rowOf(page, text).locator('.el-checkbox').first().click()
}
async function untickAll(page) {
  const ticked = shown(page, '.record-kind-page').locator('.el-table__body-wrapper .el-checkbox.is-checked')
  // a reload may clear the ticks meanwhile
  while ((await ticked.count()) > 0) await ticked.first().click({ timeout: 3000 }).catch(() => {})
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
  const picker = shown(page, '.el-dialog').filter({ hasText: '选择人员' })
  const row = picker.locator('.el-table__row', { hasText: name }).first()
  await row.waitFor()
  await row.dblclick()
  await picker.waitFor({ state: 'hidden' })
}
async function openPage(page, component) {
  await openFromSidebar(server, page, component)
  await shown(page, '.record-kind-page').waitFor()
}

test('leave: an add with a picture moves the file out of the temporary folder and keeps one picture row; removed in the dialog it goes only with a save', { timeout: 60000 }, async (t) => {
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

  // removed in the dialog: kept when the dialog closes unsaved, deleted when the record is saved
  const removeStored = async () => {
    await rowOf(page, '请假甲').dblclick()
    const edit = page.locator('.el-dialog', { hasText: '修改请假记录' })
    // the stored picture at its address (the add's upload may still be fading out of the list)
    const item = edit.locator('.el-upload-list__item', { has: page.locator(`img[src$="/api/upFiles/leave/${tempName}"]`) })
    await item.waitFor()
    await item.hover()
    await item.locator('.el-upload-list__item-delete').click()
    await item.waitFor({ state: 'detached' })
    return edit
  }
  let edit = await removeStored()
  await edit.getByRole('button', { name: '取 消' }).click()
  await edit.waitFor({ state: 'hidden' })
  assert.equal(one(`SELECT COUNT(*) FROM leave_picture WHERE leave_id = ${id};`), '1')
  edit = await removeStored()
  const deleted = page.waitForRequest((r) => r.method() === 'DELETE' && r.url().includes('/api/rsda/leave/pictures/'))
  await edit.getByRole('button', { name: '确 定' }).click()
  await deleted
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM leave_picture WHERE leave_id = ${id};`), '0')
  assert.equal(one(`SELECT leave_type FROM leave_manage WHERE id = ${id};`), '病假')
})

const today = () => new Date().toLocaleDateString('sv-SE', { timeZone: 'Asia/Shanghai' })

test('leave: two ticked records marked returned, the one already returned keeps its date; the ticked rows export', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  server.sql(`INSERT INTO leave_manage (bid, leave_type, leave_start_date, leave_end_date, calculated_days, current_status, actual_return_date) VALUES
    ('7002', '事假', '2026-03-01', '2026-03-03', 3, '已批准', NULL),
    ('7002', '年假', '2026-01-01', '2026-01-04', 4, '已销假', '2026-01-05');`)
  await openPage(page, LEAVE)
  await page.getByRole('button', { name: '重置' }).click()
  await rowOf(page, '事假').waitFor()
  await untickAll(page)
  await tick(page, '事假')
  await tick(page, '年假')
  const asked = page.waitForRequest((r) => decodeURIComponent(r.url()).includes('roleStr=files:leave:actualReturn'))
  await page.getByRole('button', { name: '销假' }).click()
  await asked
  const reloaded = page.waitForResponse((r) => r.url().includes('/api/rsda/leave/list?'))
  await page.locator('.el-message-box', { hasText: '销假' }).getByRole('button', { name: '确定' }).click()
  await toast(page, '销假成功').waitFor()
  await reloaded
  const rows = server.sql(`SELECT leave_type, current_status, actual_return_date FROM leave_manage WHERE bid = '7002' ORDER BY id;`, { json: true })
  assert.deepEqual(rows, [['事假', '已销假', today()], ['年假', '已销假', '2026-01-05']])

  await rowOf(page, '事假').waitFor()
  await untickAll(page)
  await tick(page, '事假')
  await tick(page, '年假')
  await page.getByRole('button', { name: '导出' }).click()
  const download = page.waitForEvent('download')
  const sent = page.waitForRequest((r) => r.url().endsWith('/api/rsda/leave/export'))
  await page.locator('.el-dropdown-menu__item:visible', { hasText: '导出全部或选中' }).click()
  const body = new URLSearchParams((await sent).postData())
  assert.equal(body.get('selections').split(',').length, 2)
  const file = await download
  assert.match(file.suggestedFilename(), /^leave_\d{13}\.xlsx$/)
  const out = path.join(artifactsDir(), 'records-leave-export.xlsx')
  await file.saveAs(out)
  const sheet = readWorkbook(out)
  assert.equal(sheet.length, 3, 'the header and the two ticked rows')
  const bidColumn = sheet[0].indexOf('编号')
  const typeColumn = sheet[0].indexOf('请假类型')
  assert.deepEqual(sheet.slice(1).map((r) => [r[bidColumn], r[typeColumn]]).sort(), [['7002', '事假'], ['7002', '年假']])
  await untickAll(page)
})

test('leave: an import whose end date lies before its start is refused with a numbered message and stores nothing', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await openPage(page, LEAVE)
  const book = path.join(artifactsDir(), 'records-leave-import.xlsx')
  writeWorkbook(book, [['编号', '姓名', '起始时间', '结束时间'], ['7001', '请假甲', '2026-05-10', '2026-05-01']])
  await page.getByRole('button', { name: '导入' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '请假记录导入' })
  await dialog.waitFor()
  const sent = page.waitForResponse((r) => r.url().endsWith('/api/rsda/leave/importData'))
  await dialog.locator('input[type=file]').setInputFiles(book)
  await dialog.getByRole('button', { name: '确 定' }).click()
  await sent
  const result = page.locator('.el-message-box', { hasText: '导入结果' })
  await result.waitFor()
  assert.match(await result.locator('.import-result').innerText(), /导入失败，共 1 条数据错误：\s*1、第 2 行的结束时间必须大于开始时间！/)
  assert.match(await result.locator('.import-result').getAttribute('style'), /color/)
  await shot(page, 'records-leave-import-refused')
  await result.getByRole('button').last().click()
  assert.equal(one(`SELECT COUNT(*) FROM leave_manage WHERE leave_start_date = '2026-05-10';`), '0')
})

test('party fee: choosing a person with two payments fills the previous payment day and shows 2; an edit keeps the payment number', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  server.sql(`INSERT INTO party_fee_records (bid, fee_start_date, fee_end_date, amount_paid, payment_date, total_payment_count, remarks) VALUES
    ('7003', '2026-01-01', '2026-01-31', 30, '2026-01-15', 1, '一月'),
    ('7003', '2026-02-01', '2026-02-28', 30, '2026-02-15', 2, '二月');`)
  await openPage(page, PARTY_FEE)
  await rowOf(page, '二月').waitFor()
  await page.getByRole('button', { name: '新增' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '新增党费缴纳记录' })
  await dialog.waitFor()
  const summary = page.waitForResponse((r) => r.url().includes('/api/rsda/partyFee/getPaymentInfoByBid?bid=7003'))
  await choosePerson(page, dialog, '党员丙')
  await summary
  await page.waitForFunction(() => [...document.querySelectorAll('.record-form-dialog .el-form-item')].some((i) => /上次缴费日期/.test(i.innerText) && i.querySelector('input').value === '2026-02-15'))
  assert.equal(await field(dialog, '已缴费次数').locator('input').inputValue(), '2')
  await fillDate(dialog, '缴费周期起始日', '2026-03-01')
  await fillDate(dialog, '缴费周期截止日', '2026-03-31')
  await fillDate(dialog, '缴费日期', '2026-03-15')
  await field(dialog, '缴费金额').locator('input').fill('30.10')
  const added = page.waitForRequest((r) => r.url().endsWith('/api/rsda/partyFee/addPartyFee'))
  await shot(page, 'records-party-fee-add')
  await dialog.getByRole('button', { name: '确 定' }).click()
  const addBody = JSON.parse((await added).postData())
  assert.equal(addBody.amountPaid, '30.10', 'the amount goes as typed')
  assert.equal('paidCount' in addBody, false)
  await toast(page, '新增成功').waitFor()
  assert.equal(one(`SELECT CONCAT(amount_paid, '|', last_payment_date, '|', total_payment_count) FROM party_fee_records WHERE fee_start_date = '2026-03-01';`), '30.10|2026-02-15|3')

  await rowOf(page, '二月').dblclick()
  const edit = page.locator('.el-dialog', { hasText: '修改党费缴纳记录' })
  await edit.waitFor()
  await field(edit, '备注').locator('textarea').fill('二月补记')
  await edit.getByRole('button', { name: '确 定' }).click()
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT CONCAT(remarks, '|', total_payment_count, '|', amount_paid) FROM party_fee_records WHERE fee_start_date = '2026-02-01';`), '二月补记|2|30.00')

  // the search dialog: a range of payment days
  await page.getByRole('button', { name: '高级查询' }).click()
  const search = page.locator('.el-dialog', { hasText: '党费缴纳记录查询' })
  await search.waitFor()
  const range = field(search, '缴费日期').locator('input')
  await range.first().click()
  await range.first().fill('2026-02-01')
  await range.nth(1).fill('2026-03-31')
  await range.nth(1).press('Enter')
  const listed = page.waitForRequest((r) => r.url().includes('/api/rsda/partyFee/list?'))
  await search.getByRole('button', { name: '搜 索' }).click()
  const query = new URL((await listed).url()).searchParams
  assert.deepEqual([query.get('paymentDateBegin'), query.get('paymentDateEnd'), query.get('pageNum')], ['2026-02-01', '2026-03-31', '1'])
  await rowOf(page, '一月').waitFor({ state: 'detached' })
  await rowOf(page, '二月补记').waitFor()
})

test('certificate: added with a review row; a review with its date and a new end date moves the certificate\'s end date', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const refreshed = page.waitForRequest((r) => r.url().endsWith('/api/rsda/certificate/refreshStatus') && r.method() === 'POST')
  await openPage(page, CERTIFICATE)
  await refreshed
  await page.getByRole('button', { name: '新增' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '新增证件' })
  await dialog.waitFor()
  await choosePerson(page, dialog, '持证丁')
  await field(dialog, '证件名称').locator('input').fill('电工证')
  await fillDate(dialog, '有效期至', '2026-06-30')
  await dialog.getByRole('button', { name: '查看复审记录' }).click()
  await dialog.getByRole('button', { name: '新增复审' }).click()
  const review = dialog.locator('.review-table .el-table__row').first()
  const planned = review.locator('td').nth(0).locator('input')
  await planned.click()
  await planned.fill('2026-06-01')
  await planned.press('Enter')
  await review.locator('td').nth(3).locator('input').fill('待复审')
  const added = page.waitForRequest((r) => r.url().endsWith('/api/rsda/certificate/addCertificate'))
  await dialog.getByRole('button', { name: '确 定' }).click()
  const body = JSON.parse((await added).postData())
  assert.deepEqual(body.certificateReviews.map((r) => r.id), [-1])
  await toast(page, '新增成功').waitFor()
  const id = one(`SELECT id FROM certificate WHERE bid = '7004' AND c_name = '电工证';`)
  assert.equal(one(`SELECT CONCAT(planned_review_date, '|', IFNULL(review_date, '-'), '|', result) FROM certificate_review WHERE c_id = ${id};`), '2026-06-01|-|待复审')

  // the row's review action opens the dialog with the reviews shown
  const asked = page.waitForRequest((r) => decodeURIComponent(r.url()).includes('roleStr=files:certificateReview:list'))
  await rowOf(page, '电工证').locator('.review-action').click()
  await asked
  const edit = page.locator('.el-dialog', { hasText: '修改证件' })
  await edit.waitFor()
  const stored = edit.locator('.review-table .el-table__row').first()
  await stored.waitFor()
  assert.equal(await stored.locator('td').nth(0).locator('input').inputValue(), '2026-06-01')
  for (const [col, value] of [[1, '2026-06-02'], [2, '2029-06-30']]) {
    const input = stored.locator('td').nth(col).locator('input')
    await input.click()
    await input.fill(value)
    await input.press('Enter')
  }
  await stored.locator('td').nth(3).locator('input').fill('通过')
  await shot(page, 'records-certificate-review')
  await stored.getByRole('button', { name: '保存' }).click()
  await toast(page, '复审记录保存成功').waitFor()
  assert.equal(one(`SELECT end_date FROM certificate WHERE id = ${id};`), '2029-06-30')
  assert.equal(await field(edit, '有效期至').locator('input').inputValue(), '2029-06-30')
  await edit.getByRole('button', { name: '确 定' }).click()
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT CONCAT(end_date, '|', review_date, '|', result) FROM certificate c JOIN certificate_review r ON r.c_id = c.id WHERE c.id = ${id};`), '2029-06-30|2026-06-02|通过')
})

test('a clerk who may edit leave but not add it: the add is refused before the dialog, an edit saves', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  server.sql(`INSERT INTO leave_manage (bid, leave_type, leave_start_date, leave_end_date, leave_reason) VALUES ('7001', '调休', '2026-06-01', '2026-06-02', '家事');`)
  const context = await newContext(browser)
  await rememberServer(context, server)
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  const adds = []
  page.on('request', (r) => r.url().includes('/api/rsda/leave/addLeave') && adds.push(r.url()))
  await signIn(server, page, 'lclerk', 'Passw0rd-1')
  await openPage(page, LEAVE)
  await rowOf(page, '调休').waitFor()
  const asked = page.waitForRequest((r) => decodeURIComponent(r.url()).includes('roleStr=files:leave:add'))
  await page.getByRole('button', { name: '新增' }).click()
  await asked
  await toast(page, '您没有权限操作该功能！请联系管理员进行授权。').waitFor()
  assert.equal(await page.locator('.el-dialog', { hasText: '新增请假记录' }).isVisible(), false)

  await rowOf(page, '调休').dblclick()
  const edit = page.locator('.el-dialog', { hasText: '修改请假记录' })
  await edit.waitFor()
  await field(edit, '请假原因').locator('textarea').fill('家中有事')
  await edit.getByRole('button', { name: '确 定' }).click()
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT CONCAT(leave_reason, '|', leave_end_date) FROM leave_manage WHERE leave_type = '调休';`), '家中有事|2026-06-02')
  assert.deepEqual(adds, [])
  await context.close()
})

test('injury, position history and training: an injury keeps its time through an edit, a post is added as current, a training is renumbered', { timeout: 90000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  server.sql(`INSERT INTO occupation_injury (bid, injury_date, injury_place, accident_summary) VALUES ('7001', '2026-04-12 13:55:37', '一厂区', '扭伤');`)
  await openPage(page, 'files/occupationInjury/index')
  const injury = rowOf(page, '一厂区')
  await injury.waitFor()
  assert.match(await injury.innerText(), /2026-04-12 13:55:37/)
  await injury.dblclick()
  let dialog = page.locator('.el-dialog', { hasText: '修改工伤记录' })
  await dialog.waitFor()
  await field(dialog, '受伤地点').locator('input').fill('二厂区')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT CONCAT(injury_place, '|', injury_date) FROM occupation_injury WHERE bid = '7001';`), '二厂区|2026-04-12 13:55:37')

  await openPage(page, 'files/positionDetails/index')
  await shown(page, '.record-kind-page').getByRole('button', { name: '新增' }).click()
  dialog = page.locator('.el-dialog', { hasText: '新增岗位记录' })
  await dialog.waitFor()
  await choosePerson(page, dialog, '请假乙')
  await field(dialog, '岗位名称').locator('input').fill('组长')
  await fillDate(dialog, '岗位起始时间', '2026-01-01')
  await field(dialog, '是否当前岗位').locator('.el-switch').click()
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  assert.equal(one(`SELECT CONCAT(position_name, '|', position_start_time, '|', is_current) FROM position_details WHERE bid = '7002';`), '组长|2026-01-01|1')

  await openPage(page, 'files/training/index')
  await shown(page, '.record-kind-page').getByRole('button', { name: '新增' }).click()
  dialog = page.locator('.el-dialog', { hasText: '新增培训记录' })
  await dialog.waitFor()
  assert.equal(await field(dialog, '编号').count(), 0, 'a training has no person')
  await field(dialog, '培训编号').locator('input').fill('T-01')
  await field(dialog, '培训名称').locator('input').fill('安全培训')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  await rowOf(page, '安全培训').dblclick()
  dialog = page.locator('.el-dialog', { hasText: '修改培训记录' })
  await dialog.waitFor()
  await field(dialog, '培训编号').locator('input').fill('T-02')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT GROUP_CONCAT(training_id) FROM training WHERE training_name = '安全培训';`), 'T-02')
})

test('no request left the loopback address', (t) => {
  if (!ready(t)) return
  assert.deepEqual(aborted, [])
})
