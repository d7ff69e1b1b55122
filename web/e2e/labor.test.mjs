// The contract page in Chromium against the real server: a contract's attachment removed in the
// dialog, a renewal filed and passed (the successor contract), and a batch approval of
// terminations where one was decided meanwhile.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, q, newContext, checkPageErrors, aborted, shot, toast, signIn,
  openFromSidebar, launchChromium, rememberServer, artifactsDir, readWorkbook, fillTemplate
} from './support.mjs'

const prerequisite = missingPrerequisite()
const PAGE = 'files/labor/index'
let server
let browser
let admin
// the status refresh and list requests of the contract tab, in order
const opening = []
let shownOnOpening = 0

function ready(t) {
  if (prerequisite) t.skip(prerequisite)
  return !prerequisite
}

const one = (sql) => server.sql(sql).trim()

function insertContract(id, bid, number, { status = '履行中', expiry = '2027-03-31', salary = 5000 } = {}) {
  server.sql(`INSERT INTO contracts (id, bid, contract_number, contract_type, sign_date, effective_date, expiry_date, salary, special_terms, status)
    VALUES (${id}, ${q(bid)}, ${q(number)}, '固定期限', '2024-03-20', '2024-04-01', ${q(expiry)}, ${salary}, '', ${q(status)});`)
}

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  server.sql(`INSERT INTO baseinfo (bid, name, sex, department) VALUES
    ('7001', '合同甲', '男', '测试部'), ('7002', '续签乙', '女', '测试部'),
    ('7003', '终止丙', '男', '测试部'), ('7004', '终止丁', '女', '测试部'), ('7005', '终止戊', '男', '测试部');`)
  insertContract(801, '7001', 'HT-A1')
  insertContract(802, '7002', 'HT-R1', { expiry: '2027-01-15', salary: 6000 })
  insertContract(803, '7003', 'HT-T1')
  insertContract(804, '7004', 'HT-T2')
  insertContract(805, '7005', 'HT-T3')
  insertContract(806, '7003', 'HT-M1', { expiry: '2027-02-28' })
  insertContract(807, '7004', 'HT-M2', { expiry: '2027-02-28', salary: 5200 })
  for (const id of [803, 804, 805]) {
    server.sql(`INSERT INTO contract_terminations (contract_id, termination_type, reason, application_date, termination_date, status, remarks)
      VALUES (${id}, '协商解除', '个人原因', '2026-12-01', '2027-01-01', '待审批', '');`)
  }
  browser = await launchChromium(chromium)
  const context = await newContext(browser)
  await rememberServer(context, server)
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  await signIn(server, page, 'admin', server.adminPassword)
  page.on('request', (r) => /\/api\/rsda\/labor\/(updateLaborsStatus|list\?)/.test(r.url()) && opening.push(new URL(r.url()).pathname))
  await openFromSidebar(server, page, PAGE)
  await rowIn(pane(page, 'contracts'), 'HT-A1').waitFor()
  shownOnOpening = await page.locator('.el-message, .el-notification').count()
  admin = { context, page }
})

after(async () => {
  if (browser) await browser.close()
  if (server) await server.stop()
})

afterEach(checkPageErrors)

const pane = (page, name) => page.locator(`.el-tab-pane#pane-${name}`)
const rowIn = (scope, text) => scope.locator('.el-table__body-wrapper .el-table__row', { hasText: text }).first()

async function openTab(page, label, name) {
  await page.locator('.el-tabs__item', { hasText: label }).click()
  await pane(page, name).locator('.el-table__body-wrapper .el-table__row').first().waitFor()
  return pane(page, name)
}

test('opening the page refreshes the statuses once, quietly, before the first list', (t) => {
  if (!ready(t)) return
  assert.deepEqual(opening.slice(0, 2), ['/api/rsda/labor/updateLaborsStatus', '/api/rsda/labor/list'])
  assert.equal(opening.filter((p) => p.endsWith('updateLaborsStatus')).length, 1)
  // nothing was due, which the server answers as a failure: no message for the user
  assert.equal(one(`SELECT COUNT(*) FROM contracts WHERE status <> '履行中';`), '0')
  assert.equal(shownOnOpening, 0)
})

test('a contract attachment: uploaded, offered as a download, kept when the dialog closes unsaved, deleted once removed and saved', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const list = pane(page, 'contracts')
  await rowIn(list, 'HT-A1').waitFor()
  const openEdit = async () => {
    await rowIn(list, 'HT-A1').dblclick()
    const dialog = page.locator('.el-dialog', { hasText: '修改劳动合同' })
    await dialog.waitFor()
    return dialog
  }
  const file = path.join(artifactsDir(), 'contract-scan.pdf')
  fs.writeFileSync(file, '%PDF-1.4\n% a contract scan\n')
  let dialog = await openEdit()
  const uploaded = page.waitForResponse((r) => r.url().endsWith('/api/rsda/labor/uploadAttachment'))
  await dialog.locator('.el-upload input[type=file]').setInputFiles(file)
  const url = (await (await uploaded).json()).url
  assert.match(url, /tempPic\/contract-scan_\d{14}_[0-9a-f]{8}\.pdf$/)
  await dialog.locator('.el-upload-list__item:not(.el-list-leave-active)', { hasText: 'contract-scan' }).waitFor()
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '修改成功').waitFor()
  const stored = one(`SELECT file_path FROM contract_attachments WHERE contract_id = 801;`)
  assert.match(stored, /^\/upFiles\/labor\/contract-scan_.+\.pdf$/)
  const onDisk = path.join(server.dir, stored.slice(1))
  assert.ok(fs.existsSync(onDisk), onDisk)
  assert.equal(one(`SELECT status FROM contracts WHERE id = 801;`), '履行中', 'an update never writes the status')

  // the stored file is a download at the base address, never shown in the page
  dialog = await openEdit()
  const item = dialog.locator('.el-upload-list__item:not(.el-list-leave-active)', { hasText: 'contract-scan' })
  await item.waitFor()
  assert.equal(await dialog.locator('img').count(), 0)
  const download = page.waitForEvent('download')
  await item.locator('.el-upload-list__item-name').click()
  const got = await download
  assert.equal(got.url(), server.origin + '/api' + stored)
  assert.equal(fs.readFileSync(await got.path(), 'utf8'), fs.readFileSync(file, 'utf8'))

  // removed, then closed without saving: row and file stay
  await item.hover()
  await item.locator('.el-icon--close').click()
  await item.waitFor({ state: 'detached' })
  await dialog.getByRole('button', { name: '取 消' }).click()
  await dialog.waitFor({ state: 'hidden' })
  assert.equal(one(`SELECT COUNT(*) FROM contract_attachments WHERE contract_id = 801;`), '1')
  assert.ok(fs.existsSync(onDisk))

  // removed and saved: deleted through its own route, row and file gone
  dialog = await openEdit()
  const again = dialog.locator('.el-upload-list__item:not(.el-list-leave-active)', { hasText: 'contract-scan' })
  await again.hover()
  await again.locator('.el-icon--close').click()
  const removed = page.waitForResponse((r) => r.request().method() === 'DELETE' && /\/api\/rsda\/labor\/attachments\/\d+$/.test(r.url()))
  await dialog.getByRole('button', { name: '确 定' }).click()
  assert.equal((await (await removed).json()).code, 200)
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM contract_attachments WHERE contract_id = 801;`), '0')
  assert.ok(!fs.existsSync(onDisk), 'the file is deleted with its row')
  await shot(page, 'labor-contract-attachment-removed')
})

async function pickDate(dialog, label, value) {
  const input = dialog.locator('.el-form-item', { hasText: label }).locator('input')
  await input.fill(value)
  await input.press('Enter')
}

async function choose(page, dialog, label, option) {
  await dialog.locator('.el-form-item', { hasText: label }).locator('.el-select').click()
  await page.locator('.el-select-dropdown__item:visible', { hasText: new RegExp(`^${option}$`) }).click()
}

test('a renewal filed and passed: the successor is in force, the old contract renewed and closed to renewal', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const list = await openTab(page, '合同续签', 'renewal')
  let row = rowIn(list, 'HT-R1')
  // Watched before the click: the dialog may ask for the contract before the click returns.
  const asked = page.waitForRequest((r) => r.url().includes('/api/rsda/labor/getLaborsRenewal?laborsId=802'))
  await row.getByRole('button', { name: '申请' }).click()
  let dialog = page.locator('.el-dialog', { hasText: '合同续签申请' })
  await asked
  await dialog.waitFor()
  assert.equal(await dialog.locator('.el-form-item', { hasText: '新起始日期' }).locator('input').inputValue(), '2027-01-16')
  await pickDate(dialog, '新结束日期', '2030-01-15')
  await dialog.locator('.el-form-item', { hasText: '续签意见' }).locator('textarea').fill('表现良好')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  assert.equal(one(`SELECT CONCAT(start_date, '|', end_date, '|', new_salary, '|', result) FROM contract_renewals WHERE contract_id = 802;`), '2027-01-16|2030-01-15|6000.00|待审核')
  await row.locator('.el-tag', { hasText: '待审核' }).waitFor()
  assert.equal(await row.getByRole('button', { name: '申请' }).count(), 0)

  await row.getByRole('button', { name: '审核' }).click()
  dialog = page.locator('.el-dialog', { hasText: '审核续签申请' })
  await dialog.waitFor()
  await choose(page, dialog, '续签结果', '通过')
  await dialog.locator('.el-form-item', { hasText: '新合同编号' }).locator('input').fill('HT-R1-2')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '审核成功').waitFor()
  assert.equal(one(`SELECT status FROM contracts WHERE id = 802;`), '已续签')
  assert.equal(
    one(`SELECT CONCAT(bid, '|', effective_date, '|', expiry_date, '|', salary, '|', status) FROM contracts WHERE contract_number = 'HT-R1-2';`),
    '7002|2027-01-16|2030-01-15|6000.00|履行中'
  )

  // both contracts are listed: the old one renewed, with no action left; the successor in force
  row = rowIn(list, 'HT-R1')
  await list.locator('.el-table__body-wrapper .el-table__row', { hasText: 'HT-R1-2' }).first().waitFor()
  const old = list.locator('.el-table__body-wrapper .el-table__row').filter({ hasText: /HT-R1(?!-2)/ }).filter({ hasText: '已续签' })
  await old.waitFor()
  assert.match(await old.innerText(), /通过/)
  assert.equal(await old.getByRole('button', { name: /申请|修改|审核/ }).count(), 0)
  const successor = rowIn(list, 'HT-R1-2')
  assert.match(await successor.innerText(), /履行中/)
  await shot(page, 'labor-renewal-passed')

  // every row of the list goes to the workbook (the 16 columns of the renewal export)
  await list.getByRole('button', { name: '导出' }).click()
  const download = page.waitForEvent('download')
  await page.locator('.el-dropdown-menu__item:visible', { hasText: '导出全部或选中' }).click()
  const file = await download
  assert.match(file.suggestedFilename(), /^renewal_\d{13}\.xlsx$/)
  const out = path.join(artifactsDir(), 'renewal-export.xlsx')
  await file.saveAs(out)
  const sheet = readWorkbook(out)
  assert.equal(sheet[0].length, 16)
  assert.deepEqual(sheet[0].slice(0, 3), ['编号', '姓名', '合同编号'])
  assert.ok(sheet.some((r) => r[2] === 'HT-R1-2' && r.includes('履行中')), JSON.stringify(sheet))

  // the contract list, shown again, has the successor in force and the old contract renewed,
  // which offers no renewal any more
  await page.locator('.el-tabs__item', { hasText: '劳动合同' }).click()
  const contracts = pane(page, 'contracts')
  const next = rowIn(contracts, 'HT-R1-2')
  await next.waitFor()
  assert.match(await next.innerText(), /履行中/)
  assert.equal(await next.getByRole('button', { name: '续签申请' }).count(), 1)
  const before = contracts.locator('.el-table__body-wrapper .el-table__row').filter({ hasText: /HT-R1(?!-2)/ })
  assert.match(await before.innerText(), /已续签/)
  assert.equal(await before.getByRole('button', { name: '续签申请' }).count(), 0)
})

test('a batch approval of three where one was approved meanwhile names that one and approves the others', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const list = await openTab(page, '合同终止', 'termination')
  for (const n of ['HT-T1', 'HT-T2', 'HT-T3']) {
    const row = rowIn(list, n)
    await row.locator('.el-tag', { hasText: '待审批' }).waitFor()
    await row.locator('.el-checkbox').first().click()
  }
  // someone else decides HT-T2 while the page still shows it pending
  server.sql(`UPDATE contract_terminations SET status = '已批准', approved_by = '他人', approved_date = '2026-12-20' WHERE contract_id = 804;
    UPDATE contracts SET status = '已终止' WHERE id = 804;`)

  await list.getByRole('button', { name: '批量审批' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '批量审批终止申请' })
  await dialog.waitFor()
  await dialog.locator('.el-form-item', { hasText: '审批人' }).locator('input').fill('人事经理')
  const approvals = []
  page.on('request', (r) => r.url().endsWith('/api/rsda/labor/approveLaborsTermination') && approvals.push(r.postDataJSON().contractId))
  await dialog.getByRole('button', { name: '批 准' }).click()
  const report = page.locator('.el-message-box', { hasText: '审批结果' })
  await report.waitFor()
  const text = await report.innerText()
  assert.match(text, /成功 2 条，失败 1 条/)
  assert.match(text, /HT-T2（终止丁）：.*已批准/)
  assert.doesNotMatch(text, /HT-T1|HT-T3/)
  assert.equal(await toast(page, '审批成功').count(), 0)
  await shot(page, 'labor-termination-batch-report')
  await report.getByRole('button').last().click()
  assert.deepEqual(approvals.sort(), [803, 805])

  assert.equal(one(`SELECT GROUP_CONCAT(CONCAT(contract_id, ':', status, ':', approved_by) ORDER BY contract_id) FROM contract_terminations;`),
    '803:已批准:人事经理,804:已批准:他人,805:已批准:人事经理')
  assert.equal(one(`SELECT GROUP_CONCAT(status ORDER BY id) FROM contracts WHERE id IN (803, 804, 805);`), '已终止,已终止,已终止')
  // the list was reloaded: no row offers a decision any more
  await rowIn(list, 'HT-T1').locator('.el-tag', { hasText: '已批准' }).waitFor()
  assert.equal(await list.locator('.el-table__body-wrapper').getByRole('button', { name: /批准|拒绝/ }).count(), 0)
  assert.equal(await list.locator('.el-table__body-wrapper .el-checkbox.is-checked').count(), 0)
  assert.ok(await list.getByRole('button', { name: '批量审批' }).isDisabled())
})

test('two renewals filed at once and reviewed together as "协商中": the review is stored, the contracts stay', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const list = await openTab(page, '合同续签', 'renewal')
  for (const n of ['HT-M1', 'HT-M2']) await rowIn(list, n).locator('.el-checkbox').first().click()
  await list.getByRole('button', { name: '续签申请' }).click()
  let dialog = page.locator('.el-dialog', { hasText: '批量续签申请' })
  await dialog.waitFor()
  const ends = dialog.locator('.el-table__body-wrapper .el-table__row')
  // a row without its new end date is refused before anything is sent
  await ends.nth(0).locator('input').nth(1).fill('2029-02-28')
  await ends.nth(0).locator('input').nth(1).press('Enter')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await dialog.getByText('请选择新结束日期').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM contract_renewals WHERE contract_id IN (806, 807);`), '0')
  await ends.nth(1).locator('input').nth(1).fill('2030-02-28')
  await ends.nth(1).locator('input').nth(1).press('Enter')
  const sent = page.waitForRequest((r) => r.url().endsWith('/api/rsda/labor/addBatchLaborsRenewal'))
  await dialog.getByRole('button', { name: '确 定' }).click()
  const body = (await sent).postDataJSON()
  assert.deepEqual(body.map((b) => [b.contractId, b.startDate, b.endDate, b.newSalary]), [[806, '2027-03-01', '2029-02-28', 5000], [807, '2027-03-01', '2030-02-28', 5200]])
  await toast(page, '续签申请成功，共 2 条').waitFor()
  await rowIn(list, 'HT-M2').locator('.el-tag', { hasText: '待审核' }).waitFor()

  for (const n of ['HT-M1', 'HT-M2']) {
    const box = rowIn(list, n).locator('.el-checkbox').first()
    if (!/is-checked/.test((await box.getAttribute('class')) || '')) await box.click()
  }
  await list.getByRole('button', { name: '批量审核' }).click()
  dialog = page.locator('.el-dialog', { hasText: '批量审核续签申请' })
  await dialog.waitFor()
  assert.equal(await dialog.locator('.el-form-item', { hasText: '新合同编号' }).count(), 0)
  await choose(page, dialog, '续签结果', '协商中')
  await dialog.locator('.el-form-item', { hasText: '审核意见' }).locator('textarea').fill('再谈工资')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '审核成功，共 2 条').waitFor()
  assert.equal(one(`SELECT GROUP_CONCAT(CONCAT(contract_id, ':', result, ':', approved_comments) ORDER BY contract_id) FROM contract_renewals WHERE contract_id IN (806, 807);`),
    '806:协商中:再谈工资,807:协商中:再谈工资')
  assert.equal(one(`SELECT GROUP_CONCAT(status ORDER BY id) FROM contracts WHERE id IN (806, 807);`), '履行中,履行中')
  assert.equal(one(`SELECT COUNT(*) FROM contracts WHERE contract_number LIKE 'HT-M%_New';`), '0')
  // still open: it can be edited and reviewed again
  await rowIn(list, 'HT-M1').locator('.el-tag', { hasText: '协商中' }).waitFor()
  assert.equal(await rowIn(list, 'HT-M1').getByRole('button', { name: '审核' }).count(), 1)
})

test('a termination filed from its contract, refused a second time, rejected, then edited', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await page.locator('.el-tabs__item', { hasText: '劳动合同' }).click()
  const contracts = pane(page, 'contracts')
  const row = rowIn(contracts, 'HT-A1')
  await row.getByRole('button', { name: '终止申请' }).click()
  let dialog = page.locator('.el-dialog', { hasText: '合同终止申请' })
  await dialog.waitFor()
  await dialog.locator('.el-form-item', { hasText: '终止类型' }).locator('input').fill('协商解除')
  await dialog.locator('.el-form-item', { hasText: '终止类型' }).locator('input').press('Enter')
  await dialog.locator('.el-form-item', { hasText: '终止原因' }).locator('input').fill('个人发展')
  await pickDate(dialog, '申请日期', '2026-12-22')
  await pickDate(dialog, '终止生效日期', '2027-01-31')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  assert.equal(one(`SELECT CONCAT(termination_type, '|', reason, '|', termination_date, '|', status) FROM contract_terminations WHERE contract_id = 801;`), '协商解除|个人发展|2027-01-31|待审批')

  await row.getByRole('button', { name: '终止申请' }).click()
  await toast(page, '已有终止申请').waitFor()
  assert.equal(one(`SELECT COUNT(*) FROM contract_terminations WHERE contract_id = 801;`), '1')

  const list = await openTab(page, '合同终止', 'termination')
  let application = rowIn(list, 'HT-A1')
  await application.getByRole('button', { name: '拒绝' }).click()
  dialog = page.locator('.el-dialog', { hasText: '拒绝终止申请' })
  await dialog.waitFor()
  await dialog.getByRole('button', { name: '拒 绝' }).click()
  await dialog.getByText('请填写拒绝理由').waitFor()
  await dialog.locator('.el-form-item', { hasText: '拒绝理由' }).locator('textarea').fill('人手不足')
  await dialog.getByRole('button', { name: '拒 绝' }).click()
  await toast(page, '拒绝成功').waitFor()
  assert.equal(one(`SELECT CONCAT(status, '|', remarks) FROM contract_terminations WHERE contract_id = 801;`), '已拒绝|人手不足')
  assert.equal(one(`SELECT status FROM contracts WHERE id = 801;`), '履行中')
  application = rowIn(list, 'HT-A1')
  await application.locator('.el-tag', { hasText: '已拒绝' }).waitFor()
  assert.equal(await application.getByRole('button', { name: '拒绝' }).count(), 0)
  assert.equal(await application.getByRole('button', { name: '批准' }).count(), 1)

  // an edit starts from the stored application and sends every field back
  await application.getByRole('button', { name: '修改' }).click()
  dialog = page.locator('.el-dialog', { hasText: '修改终止申请' })
  await dialog.waitFor()
  assert.equal(await dialog.locator('.el-form-item', { hasText: '终止原因' }).locator('input').inputValue(), '个人发展')
  await pickDate(dialog, '终止生效日期', '2027-02-28')
  const decided = one(`SELECT approved_date FROM contract_terminations WHERE contract_id = 801;`)
  const sent = page.waitForRequest((r) => r.url().endsWith('/api/rsda/labor/updateLaborsTermination'))
  await dialog.getByRole('button', { name: '确 定' }).click()
  assert.deepEqual((await sent).postDataJSON(), {
    contractId: 801, terminationType: '协商解除', reason: '个人发展', applicationDate: '2026-12-22', terminationDate: '2027-02-28',
    status: '已拒绝', remarks: '人手不足', approvedBy: '管理员', approvedDate: decided
  })
  await toast(page, '修改成功').waitFor()
  assert.equal(one(`SELECT CONCAT(termination_date, '|', status, '|', remarks) FROM contract_terminations WHERE contract_id = 801;`), '2027-02-28|已拒绝|人手不足')
})

test('terminations imported through their own route from the downloaded template', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const list = await openTab(page, '合同终止', 'termination')
  await list.getByRole('button', { name: '导入' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '合同终止申请导入' })
  await dialog.waitFor()
  const download = page.waitForEvent('download')
  await dialog.getByText('下载模板').click()
  const file = await download
  assert.equal(file.suggestedFilename(), '合同终止申请导入模板.xlsx')
  const template = path.join(artifactsDir(), 'termination-template.xlsx')
  await file.saveAs(template)
  assert.deepEqual(readWorkbook(template)[0], ['编号', '姓名', '合同编号', '终止类型', '终止原因', '申请日期', '终止生效日期', '备注'])
  const filled = path.join(artifactsDir(), 'termination-import.xlsx')
  fillTemplate(template, filled, [
    { 编号: '7003', 姓名: '终止丙', 合同编号: 'HT-M1', 终止类型: '到期终止', 终止原因: '合同到期', 申请日期: '2027-01-05', 终止生效日期: '2027-02-28', 备注: '导入' },
    // the template's second sample row emptied
    { 编号: '', 姓名: '', 合同编号: '', 终止类型: '', 终止原因: '', 申请日期: '', 终止生效日期: '', 备注: '' }
  ])
  const posted = page.waitForRequest((r) => r.method() === 'POST' && r.url().includes('/api/rsda/labor/import'))
  await dialog.locator('input[type=file]').setInputFiles(filled)
  await dialog.getByRole('button', { name: '确 定' }).click()
  assert.equal(new URL((await posted).url()).pathname, '/api/rsda/labor/importDataTerminations')
  const result = page.locator('.el-message-box', { hasText: '导入结果' })
  await result.waitFor()
  assert.match(await result.innerText(), /导入成功，共 1 条数据/)
  await result.getByRole('button').last().click()
  assert.equal(one(`SELECT CONCAT(termination_type, '|', termination_date, '|', status, '|', remarks) FROM contract_terminations WHERE contract_id = 806;`), '到期终止|2027-02-28|待审批|导入')
  await rowIn(list, 'HT-M1').locator('.el-tag', { hasText: '待审批' }).waitFor()
})

test('no request left the loopback address', (t) => {
  if (!ready(t)) return
  assert.deepEqual(aborted, [])
})
