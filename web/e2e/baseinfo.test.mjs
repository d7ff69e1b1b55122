// The personnel page in Chromium against the real server: the tree's filters, editing with a
// hidden column, the photo, batch transfer with an undo, and the personnel card's escaping.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, q, checkPageErrors, aborted, shot, toast, openFromSidebar,
  launchChromium, artifactsDir, menuChain, readWorkbook, fillTemplate, readyGuard, signedIn, shutDown,
  addRoleUser
} from './support.mjs'

const prerequisite = missingPrerequisite()
const PAGE = 'files/baseinfo/index'
let server
let browser
let admin

const ready = readyGuard(prerequisite)

const person = (bid, name, extra = {}) => ({ bid, name, sex: '男', department: '测试部', ...extra })
function insertPeople(list) {
  const cols = [...new Set(list.flatMap((p) => Object.keys(p)))]
  const values = list.map((p) => `(${cols.map((c) => q(p[c] ?? '')).join(', ')})`).join(', ')
  server.sql(`INSERT INTO baseinfo (${cols.join(', ')}) VALUES ${values};`)
}
const one = (sql) => server.sql(sql).trim()

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  server.sql(`INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name, order_num) VALUES
    (300, 100, '0,100', '测试部', 1), (301, 300, '0,100,300', '一组', 1);`)
  insertPeople([
    person('9001', '甲一', { zzdjqk: '隐藏列的值' }),
    person('9002', '乙二', { sex: '女', department: '测试部/一组' }),
    person('9003', '丙三'),
    person('9004', '<b>x</b>')
  ])
  // a column the page does not show, holding a value
  server.sql(`UPDATE fieldshow SET is_show = 0 WHERE t_name = 'baseinfo' AND field_name = 'zzdjqk';`)
  // a clerk who may list the persons and nothing more
  addRoleUser(server, { id: 990400, name: 'bclerk', nick: '档案员', password: 'Passw0rd-1', role: '查看员', sort: 6, menus: menuChain(server, PAGE) })
  browser = await launchChromium(chromium)
  admin = await signedIn(browser, server, 'admin', server.adminPassword)
  await openFromSidebar(server, admin.page, PAGE)
  await admin.page.locator('.list-panel .el-table__row').first().waitFor()
})

after(() => shutDown(browser, server))

afterEach(checkPageErrors)

// The click reloads the list; the rows shown before it may still be there, so it waits for the
// reload's answer and its end before the test ticks anything (a tick on the old rows is lost).
async function showEveryone(page) {
  const listed = page.waitForResponse((r) => r.url().includes('/api/rsda/baseinfo/list?'), { timeout: 15000 }).catch(() => null)
  await page.locator('.tree-panel .el-tree-node__content', { hasText: '所有人员' }).first().click()
  await listed
  await page.locator('.list-panel .el-loading-mask').first().waitFor({ state: 'hidden', timeout: 15000 }).catch(() => {})
  await page.locator('.list-panel .el-table__body-wrapper .el-table__row', { hasText: '丙三' }).first().waitFor()
}
const rowOf = (page, text) => page.locator('.list-panel .el-table__body-wrapper .el-table__row', { hasText: text }).first()
async function tick(page, text) {
  await rowOf(page, text).locator('.el-checkbox').first().click()
}
// Unticks every row; a reload may re-render the rows meanwhile, so it looks again after each click.
async function untickAll(page) {
  const checked = page.locator('.list-panel .el-table__body-wrapper .el-checkbox.is-checked')
  for (let i = 0; i < 20 && (await checked.count()) > 0; i++) await checked.first().click({ timeout: 2000 }).catch(() => {})
  assert.equal(await checked.count(), 0)
}

test('tree clicks filter the list: department by substring, sex exactly', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const tree = page.locator('.tree-panel')
  const expand = (label) => tree.locator('.el-tree-node', { has: page.locator(':scope > .el-tree-node__content', { hasText: label }) }).first()
    .locator(':scope > .el-tree-node__content .el-tree-node__expand-icon').click()
  await expand('部门')
  await expand('测试部')
  const listRequest = () => page.waitForRequest((r) => r.url().includes('/api/rsda/baseinfo/list?'))
  let req = listRequest()
  await tree.locator('.el-tree-node__content', { hasText: '一组' }).click()
  let url = new URL((await req).url())
  assert.equal(url.searchParams.get('department'), '测试部/一组')
  assert.equal(url.searchParams.get('seachModle'), '1')
  await rowOf(page, '丙三').waitFor({ state: 'detached' })
  await rowOf(page, '乙二').waitFor()
  assert.equal(await page.locator('.list-panel .el-table__body-wrapper .el-table__row').count(), 1)

  await expand('性别')
  req = listRequest()
  await tree.locator('.el-tree-node__content', { hasText: /^\s*女\s*$/ }).click()
  url = new URL((await req).url())
  assert.equal(url.searchParams.get('sex'), '女')
  assert.ok(!url.searchParams.get('department'), 'the department filter is cleared')
  assert.equal(url.searchParams.get('seachModle'), '0')
  await shot(page, 'baseinfo-tree-sex')

  req = listRequest()
  await tree.locator('.el-tree-node__content', { hasText: '所有人员' }).first().click()
  url = new URL((await req).url())
  assert.ok(!url.searchParams.get('sex'), 'the sex filter is cleared')
  await rowOf(page, '丙三').waitFor()
})

test('editing keeps a hidden column and takes a cropped photo that is then served', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await showEveryone(page)
  await rowOf(page, '甲一').dblclick()
  const dialog = page.locator('.el-dialog', { hasText: '修改人员档案' })
  await dialog.waitFor()
  await dialog.locator('.el-form-item', { hasText: '手机号码' }).locator('input').fill('13900000001')
  // the photo: pick, crop, upload
  await dialog.locator('.photo-box').click()
  const cropper = page.locator('.el-dialog', { hasText: '人员照片' })
  await cropper.waitFor()
  const png = path.join(artifactsDir(), 'baseinfo-photo-source.png')
  await page.screenshot({ path: png, clip: { x: 0, y: 0, width: 300, height: 320 } })
  await cropper.locator('input[type=file]').setInputFiles(png)
  await cropper.locator('.cropper-crop-box').waitFor()
  const upload = page.waitForResponse((r) => r.url().endsWith('/api/rsda/baseinfo/infoAvatar'))
  await cropper.getByRole('button', { name: '提 交' }).click()
  const imgUrl = (await (await upload).json()).imgUrl
  assert.match(imgUrl, /^\/upFiles\/.+\.png$/)
  await dialog.locator('img.person-photo').waitFor()
  await shot(page, 'baseinfo-edit-photo')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '修改成功').waitFor()
  const [mobile, hidden, avatar] = one(`SELECT mobile, zzdjqk, avatar FROM baseinfo WHERE bid = '9001';`).split('\t')
  assert.equal(mobile, '13900000001')
  assert.equal(hidden, '隐藏列的值')
  assert.ok(avatar && !avatar.startsWith('http'), avatar)
  const served = await page.request.get(server.origin + '/api' + avatar)
  assert.equal(served.status(), 200)
  assert.match(served.headers()['content-type'] || '', /image\/png/)
})

test('a batch transfer of two, one undone from the transfer list', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await showEveryone(page)
  await untickAll(page)
  await tick(page, '甲一')
  await tick(page, '丙三')
  await page.getByRole('button', { name: '调动', exact: true }).click()
  const dialog = page.locator('.el-dialog:visible', { hasText: '人员调动' })
  await dialog.waitFor()
  await dialog.locator('.el-form-item', { hasText: '新职务' }).locator('input').fill('组长')
  await dialog.locator('.el-form-item', { hasText: '新部门' }).locator('input').click()
  const picker = page.getByRole('dialog', { name: '选择部门' })
  const dept = picker.locator('.el-tree-node', { has: page.locator(':scope > .el-tree-node__content', { hasText: '测试部' }) }).first()
  await dept.waitFor()
  await dept.locator(':scope > .el-tree-node__content .el-tree-node__expand-icon').click()
  await picker.locator('.el-tree-node__content', { hasText: '一组' }).click()
  await picker.getByRole('button', { name: /确\s*定/ }).click()
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '批量调动成功').waitFor()
  assert.equal(one(`SELECT department FROM baseinfo WHERE bid = '9003';`), '测试部/一组')
  assert.equal(one(`SELECT COUNT(*) FROM info_transfer;`), '2')

  await page.getByRole('button', { name: '记录' }).click()
  await page.locator('.el-dropdown-menu__item', { hasText: '调动记录' }).click()
  const list = page.locator('.el-dialog', { hasText: '人员调动记录' })
  await list.locator('.el-table__row', { hasText: '丙三' }).waitFor()
  await shot(page, 'baseinfo-transfer-list')
  await list.locator('.el-table__row', { hasText: '丙三' }).getByRole('button', { name: '撤销' }).click()
  await page.locator('.el-message-box').getByRole('button', { name: '确定' }).click()
  await toast(page, '删除成功').waitFor()
  assert.equal(one(`SELECT department FROM baseinfo WHERE bid = '9003';`), '测试部')
  assert.equal(one(`SELECT department FROM baseinfo WHERE bid = '9001';`), '测试部/一组')
  await list.locator('.el-dialog__headerbtn').click()
})

test('the personnel card prints a name as text', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page, context } = admin
  await showEveryone(page)
  await untickAll(page)
  await tick(page, '<b>x</b>')
  await page.getByRole('button', { name: '打印' }).click()
  await page.locator('.el-dropdown-menu__item', { hasText: '打印人事档案信息表' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '打印人事档案信息表' })
  await dialog.waitFor()
  const popup = context.waitForEvent('page')
  await dialog.getByRole('button', { name: '打 印' }).click()
  const win = await popup
  await win.waitForLoadState()
  const html = await win.content()
  assert.match(html, /&lt;b&gt;x&lt;\/b&gt;/)
  assert.equal(await win.locator('td b').count(), 0)
  assert.match(html, /暂无照片/)
  await win.close()
  await untickAll(page)
})

async function openRecords(page, which, title) {
  await page.getByRole('button', { name: '记录' }).click()
  await page.locator('.el-dropdown-menu__item', { hasText: which }).click()
  const list = page.locator('.el-dialog', { hasText: title })
  await list.waitFor()
  return list
}

test('a resignation shows in the resignation list and the history, and is undone', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await showEveryone(page)
  await untickAll(page)
  await tick(page, '丙三')
  await page.getByRole('button', { name: '离职', exact: true }).click()
  const dialog = page.locator('.el-dialog:visible', { hasText: '人员离职' })
  await dialog.waitFor()
  await dialog.locator('.el-form-item', { hasText: '离职原因' }).locator('input').fill('个人原因')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '离职成功').waitFor()
  assert.equal(one(`SELECT sflz FROM baseinfo WHERE bid = '9003';`), '1')
  await rowOf(page, '丙三').waitFor({ state: 'detached' })
  await rowOf(page, '甲一').waitFor()

  let list = await openRecords(page, '离职人员历史', '离职人员历史')
  await list.locator('.el-table__row', { hasText: '丙三' }).waitFor()
  await list.locator('.el-dialog__headerbtn').click()
  list = await openRecords(page, '离职记录', '人员离职记录')
  const row = list.locator('.el-table__row', { hasText: '丙三' })
  await row.waitFor()
  assert.match(await row.innerText(), /个人原因/)
  await shot(page, 'baseinfo-resign-list')
  await row.getByRole('button', { name: '撤销' }).click()
  await page.locator('.el-message-box').getByRole('button', { name: '确定' }).click()
  await toast(page, '删除成功').waitFor()
  assert.equal(one(`SELECT sflz FROM baseinfo WHERE bid = '9003';`), '0')
  await list.locator('.el-dialog__headerbtn').click()
})

test('a clerk without the transfer permission gets the refusal and sends no transfer', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { context, page } = await signedIn(browser, server, 'bclerk', 'Passw0rd-1')
  const sent = []
  page.on('request', (r) => {
    if (/\/api\/rsda\/baseinfo\/(\d+|transfer|batchTransfer)(\?|$)/.test(new URL(r.url()).pathname)) sent.push(r.url())
  })
  await openFromSidebar(server, page, PAGE)
  await tick(page, '甲一')
  const asked = page.waitForRequest((r) => r.url().includes('roleStr=files%3Abaseinfo%3Adiaodong') || r.url().includes('roleStr=files:baseinfo:diaodong'))
  await page.getByRole('button', { name: '调动', exact: true }).click()
  await asked
  await toast(page, '您没有权限操作该功能！请联系管理员进行授权。').waitFor()
  assert.equal(await page.locator('.el-dialog:visible', { hasText: '人员调动' }).isVisible(), false)
  assert.deepEqual(sent, [])
  await context.close()
})

test('import through the downloaded template: a repeated active number is refused, a good row lands; the page exports', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await showEveryone(page)
  await page.getByRole('button', { name: '导入' }).click()
  let dialog = page.locator('.el-dialog', { hasText: '人员档案导入' })
  await dialog.waitFor()
  let download = page.waitForEvent('download')
  await dialog.getByText('下载模板').click()
  const template = path.join(artifactsDir(), 'baseinfo-template.xlsx')
  await (await download).saveAs(template)
  const titles = readWorkbook(template)[0]
  const bidTitle = titles.find((x) => /编号/.test(x))
  assert.ok(bidTitle && titles.includes('姓名'), 'template titles: ' + titles.join(','))

  const bad = path.join(artifactsDir(), 'baseinfo-import-repeated.xlsx')
  fillTemplate(template, bad, [{ [bidTitle]: '9001', 姓名: '重号' }])
  await dialog.locator('input[type=file]').setInputFiles(bad)
  await dialog.getByRole('button', { name: '确 定' }).click()
  let result = page.locator('.el-message-box', { hasText: '导入结果' })
  await result.waitFor()
  assert.match(await result.locator('.import-result').innerText(), /1、第 2 行的.*9001/)
  assert.match(await result.locator('.import-result').getAttribute('style'), /color/)
  await shot(page, 'baseinfo-import-refused')
  await result.getByRole('button').last().click()
  assert.equal(one(`SELECT COUNT(*) FROM baseinfo WHERE name = '重号';`), '0')

  const good = path.join(artifactsDir(), 'baseinfo-import-good.xlsx')
  fillTemplate(template, good, [{ [bidTitle]: '9100', 姓名: '导入人' }])
  await page.getByRole('button', { name: '导入' }).click()
  dialog = page.locator('.el-dialog', { hasText: '人员档案导入' })
  await dialog.locator('input[type=file]').setInputFiles(good)
  await dialog.getByRole('button', { name: '确 定' }).click()
  result = page.locator('.el-message-box', { hasText: '导入结果' })
  await result.waitFor()
  assert.match(await result.innerText(), /成功/)
  await result.getByRole('button').last().click()
  assert.equal(one(`SELECT COUNT(*) FROM baseinfo WHERE bid = '9100' AND name = '导入人';`), '1')
  await rowOf(page, '导入人').waitFor()

  await page.getByRole('button', { name: '导出' }).click()
  download = page.waitForEvent('download')
  await page.locator('.el-dropdown-menu__item:visible', { hasText: '导出当前页' }).click()
  const file = await download
  assert.match(file.suggestedFilename(), /^baseinfo_\d{13}\.xlsx$/)
  const out = path.join(artifactsDir(), 'baseinfo-export.xlsx')
  await file.saveAs(out)
  const sheet = readWorkbook(out)
  const all = sheet.map((r) => r.join('|')).join('\n')
  assert.match(all, /姓名/)
  assert.match(all, /甲一/)
  assert.match(all, /导入人/)
})

// A form item of `scope` by its exact label.
const itemOf = (scope, page, label) => scope.locator('.el-form-item').filter({ has: page.locator('.el-form-item__label', { hasText: new RegExp(`^${label}$`) }) }).first()

test('the search dialogs filter the personnel list and the transfer list', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await showEveryone(page)
  await page.locator('.list-panel').getByRole('button', { name: '高级搜索' }).click()
  let dialog = page.locator('.el-dialog:visible', { hasText: '人员档案搜索' })
  await dialog.waitFor()
  await itemOf(dialog, page, '姓名').locator('input').fill(' 乙二 ')
  await itemOf(dialog, page, '工龄').locator('input').first().fill('0')
  await dialog.getByText('精确匹配').click()
  await shot(page, 'baseinfo-search-dialog')
  let req = page.waitForRequest((r) => r.url().includes('/api/rsda/baseinfo/list?'))
  await dialog.getByRole('button', { name: '搜 索' }).click()
  let url = new URL((await req).url())
  assert.equal(url.searchParams.get('name'), '乙二')
  assert.equal(url.searchParams.get('seachModle'), '0')
  assert.equal(url.searchParams.get('glBegin'), '0')
  assert.equal(url.searchParams.get('glEnd'), null)
  assert.equal(url.searchParams.get('sflz'), 'false')
  await rowOf(page, '甲一').waitFor({ state: 'detached' })
  assert.equal(await page.locator('.list-panel .el-table__body-wrapper .el-table__row').count(), 1)
  await shot(page, 'baseinfo-search')
  req = page.waitForRequest((r) => r.url().includes('/api/rsda/baseinfo/list?'))
  await page.locator('.list-panel').getByRole('button', { name: '重置' }).click()
  url = new URL((await req).url())
  assert.equal(url.searchParams.get('name'), null)
  assert.equal(url.searchParams.get('glBegin'), null)
  await rowOf(page, '甲一').waitFor()

  const list = await openRecords(page, '调动记录', '人员调动记录')
  await list.locator('.el-table__row').first().waitFor()
  await list.getByRole('button', { name: '高级搜索' }).click()
  dialog = page.locator('.el-dialog:visible', { hasText: '调动记录搜索' })
  await dialog.waitFor()
  await itemOf(dialog, page, '新职务').locator('input').fill('组长')
  await dialog.getByText('精确匹配').click()
  req = page.waitForRequest((r) => r.url().includes('/api/rsda/baseinfo/listTransferInfo?'))
  await dialog.getByRole('button', { name: '搜 索' }).click()
  url = new URL((await req).url())
  assert.equal(url.searchParams.get('newPosition'), '组长')
  assert.equal(url.searchParams.get('searchMode'), '2')
  assert.equal(url.searchParams.get('seachModle'), null)
  await list.locator('.el-table__row', { hasText: '甲一' }).waitFor()
  await list.locator('.el-dialog__headerbtn').click()
})

test('a single transfer takes a post from the dictionary picker and the posts read when it opened', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  server.sql(`INSERT INTO position_set (position) VALUES ('车间主任');`)
  await showEveryone(page)
  await untickAll(page)
  await tick(page, '乙二')
  // changed behind the list's back: the dialog must show and record this value, not the row's
  server.sql(`UPDATE baseinfo SET trade = '钳工' WHERE bid = '9002';`)
  await page.getByRole('button', { name: '调动', exact: true }).click()
  const dialog = page.locator('.el-dialog:visible', { hasText: '人员调动' })
  await dialog.waitFor()
  assert.doesNotMatch(await dialog.locator('.el-dialog__title').innerText(), /批量/)
  assert.match(await dialog.locator('.el-descriptions').innerText(), /钳工/)
  await itemOf(dialog, page, '新职务').locator('.pick-button').click()
  const picker = page.locator('.el-dialog:visible', { hasText: '选择职务' })
  await picker.locator('.el-table__row', { hasText: '车间主任' }).click()
  await picker.getByRole('button', { name: '确 定' }).click()
  await picker.waitFor({ state: 'hidden' })
  assert.equal(await itemOf(dialog, page, '新职务').locator('input').inputValue(), '车间主任')
  await shot(page, 'baseinfo-transfer-picked')
  const sent = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/rsda/baseinfo/transfer')
  const reloaded = page.waitForResponse((r) => r.url().includes('/api/rsda/baseinfo/list?'))
  await dialog.getByRole('button', { name: '确 定' }).click()
  const body = (await sent).postDataJSON()
  await toast(page, '调动成功').waitFor()
  await reloaded
  assert.equal(body.newPosition, '车间主任')
  assert.equal(one(`SELECT CONCAT(position, '|', trade, '|', department) FROM baseinfo WHERE bid = '9002';`), '车间主任|钳工|测试部/一组')
  assert.equal(one(`SELECT CONCAT(old_position, '|', new_position, '|', old_trade, '|', new_trade) FROM info_transfer WHERE bid = '9002' ORDER BY id DESC LIMIT 1;`), '|车间主任|钳工|钳工')
  await untickAll(page)
})

test('the column settings of the transfer list hide a column in the list and in its export', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const list = await openRecords(page, '调动记录', '人员调动记录')
  await list.locator('.el-table__row').first().waitFor()
  const headers = async () => (await list.locator('.el-table__header-wrapper th').allInnerTexts()).map((x) => x.trim())
  assert.ok((await headers()).includes('原部门'))
  await list.getByRole('button', { name: '列设置' }).click()
  const settings = page.locator('.el-dialog:visible', { hasText: '列显示设置' })
  const row = settings.locator('.el-table__row', { hasText: '原部门' })
  await row.waitFor()
  await row.locator('.el-select').first().click()
  await page.locator('.el-select-dropdown__item:visible', { hasText: '隐藏' }).click()
  const reload = page.waitForRequest((r) => r.url().includes('listCustomNoPermission') && r.url().includes('tName=transferInfo'))
  await row.getByRole('button', { name: '保存' }).click()
  await toast(page, '保存成功').waitFor()
  await reload
  assert.equal(one(`SELECT is_show FROM fieldshow WHERE t_name = 'transferInfo' AND field_name = 'oldDepartment';`), '0')
  await settings.locator('.el-dialog__headerbtn').click()
  await list.locator('.el-table__header-wrapper th', { hasText: '原部门' }).waitFor({ state: 'detached' })
  assert.ok((await headers()).includes('新部门'))
  await shot(page, 'baseinfo-transfer-columns')

  await list.getByRole('button', { name: '导出' }).click()
  const download = page.waitForEvent('download')
  await page.locator('.el-dropdown-menu__item:visible', { hasText: '导出当前页' }).click()
  const file = await download
  assert.match(file.suggestedFilename(), /^transfer_\d{13}\.xlsx$/)
  const out = path.join(artifactsDir(), 'baseinfo-transfer-export.xlsx')
  await file.saveAs(out)
  const [titles] = readWorkbook(out)
  assert.ok(titles.includes('新部门') && !titles.includes('原部门'), titles.join(','))
  await list.locator('.el-dialog__headerbtn').click()
  server.sql(`UPDATE fieldshow SET is_show = 1 WHERE t_name = 'transferInfo' AND field_name = 'oldDepartment';`)
})

test('a batch resignation of two, both undone at once from the resignation list', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await showEveryone(page)
  await untickAll(page)
  await tick(page, '甲一')
  await tick(page, '乙二')
  await page.getByRole('button', { name: '离职', exact: true }).click()
  const dialog = page.locator('.el-dialog:visible', { hasText: '批量人员离职' })
  await dialog.waitFor()
  assert.equal(await dialog.locator('.el-table__body-wrapper .el-table__row').count(), 2)
  await itemOf(dialog, page, '离职原因').locator('input').fill(' 合同到期 ')
  const sent = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/rsda/baseinfo/batchResign')
  await dialog.getByRole('button', { name: '确 定' }).click()
  const body = (await sent).postDataJSON()
  await toast(page, '批量离职成功').waitFor()
  assert.deepEqual(body.resignList.map((r) => [r.bid, r.remark, r.beforeDepartment]), [['9001', '合同到期', '测试部/一组'], ['9002', '合同到期', '测试部/一组']])
  assert.equal(one(`SELECT COUNT(*) FROM baseinfo WHERE bid IN ('9001', '9002') AND sflz = 1;`), '2')

  const list = await openRecords(page, '离职记录', '人员离职记录')
  for (const name of ['甲一', '乙二']) await list.locator('.el-table__row', { hasText: name }).locator('.el-checkbox').first().click()
  const removed = page.waitForRequest((r) => r.method() === 'DELETE' && /\/api\/rsda\/baseinfo\/resign\/\d+,\d+$/.test(new URL(r.url()).pathname))
  await list.locator('.mb8').getByRole('button', { name: '撤销' }).click()
  await page.locator('.el-message-box', { hasText: '2 条离职记录' }).getByRole('button', { name: '确定' }).click()
  await removed
  await toast(page, '删除成功').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM baseinfo WHERE bid IN ('9001', '9002') AND sflz = 0;`), '2')
  await list.locator('.el-dialog__headerbtn').click()
  await rowOf(page, '乙二').waitFor()
})

test('no request left the loopback address', (t) => {
  if (!ready(t)) return
  assert.deepEqual(aborted, [])
})
