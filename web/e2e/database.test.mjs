// The maintenance pages in Chromium against the real server: a backup made and downloaded from
// the page and restored over a changed row, the backup files dialog, the automatic backup
// settings, and clearing one group of data.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, newContext, checkPageErrors, shot, toast, signIn,
  openFromSidebar, launchChromium, rememberServer, artifactsDir
} from './support.mjs'

const prerequisite = missingPrerequisite()
const BACKUP = 'database/databackup/index'
const RESTORE = 'database/datarestore/index'
const CLEAR = 'database/dataclear/index'
let server
let browser
let page

function ready(t) {
  if (prerequisite) t.skip(prerequisite)
  return !prerequisite
}
const one = (sql) => server.sql(sql).trim()
const backupDir = () => path.join(server.dir, 'upFiles', 'backup')
const backupFiles = () => (fs.existsSync(backupDir()) ? fs.readdirSync(backupDir()).filter((f) => f.endsWith('.sql')) : [])
const dialogTitled = (title) => page.locator('.el-dialog', { has: page.locator('.el-dialog__title', { hasText: new RegExp(`^${title}$`) }) })
const confirmBox = (text) => page.locator('.el-message-box', { hasText: text }).getByRole('button', { name: '确定' }).click()

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  // The server runs the dump and restore clients from MySql/bin beside its executable.
  fs.mkdirSync(path.join(server.dir, 'MySql', 'bin'), { recursive: true })
  fs.writeFileSync(path.join(server.dir, 'MySql', 'my.ini'), '[mysqld]\n')
  fs.symlinkSync('/usr/bin/mariadb-dump', path.join(server.dir, 'MySql', 'bin', 'mysqldump'))
  fs.symlinkSync('/usr/bin/mariadb', path.join(server.dir, 'MySql', 'bin', 'mysql'))
  server.sql(`INSERT INTO baseinfo (bid, name, sex, department) VALUES ('9101', '备份前', '男', '测试部');`)
  browser = await launchChromium(chromium)
  const context = await newContext(browser)
  await rememberServer(context, server)
  page = await context.newPage()
  page.setDefaultTimeout(15000)
  await signIn(server, page, 'admin', server.adminPassword)
})

after(async () => {
  if (browser) await browser.close()
  if (server) await server.stop()
})

afterEach(checkPageErrors)

test('backup from the page, download it, change rows, restore: the rows are back', { timeout: 120000 }, async (t) => {
  if (!ready(t)) return
  await openFromSidebar(server, page, BACKUP)
  await page.locator('.last-backup', { hasText: '暂时还未备份过数据' }).waitFor()

  await page.getByRole('button', { name: '立即备份' }).click()
  await confirmBox('确定要立即备份数据库吗？')
  await toast(page, '数据库备份成功').waitFor({ timeout: 60000 })
  await page.locator('.last-backup-date', { hasText: /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/ }).waitFor()
  const [name] = backupFiles()
  assert.ok(name, 'a dump lies in the backup folder')
  assert.equal(backupFiles().length, 1)

  await page.getByRole('button', { name: '查看备份文件' }).click()
  const dialog = dialogTitled('备份文件')
  const row = dialog.locator('.el-table__row', { hasText: name })
  const download = page.waitForEvent('download')
  await row.getByRole('button', { name: '下载' }).click()
  const file = await download
  assert.equal(file.suggestedFilename(), name)
  const saved = path.join(artifactsDir(), 'database-' + name)
  await file.saveAs(saved)
  assert.ok(fs.readFileSync(saved).equals(fs.readFileSync(path.join(backupDir(), name))), 'the download is the dump, byte for byte')
  await dialog.getByRole('button', { name: '关 闭' }).click()
  await dialog.waitFor({ state: 'hidden' })

  server.sql(`UPDATE baseinfo SET name = '备份后' WHERE bid = '9101';
    INSERT INTO baseinfo (bid, name, sex, department) VALUES ('9102', '后来者', '女', '测试部');`)

  await openFromSidebar(server, page, RESTORE)
  await page.getByRole('button', { name: '开始恢复' }).click()
  await toast(page, '请先选择要恢复的备份数据文件！').waitFor()
  await page.getByRole('button', { name: '选择' }).click()
  const picker = dialogTitled('选择备份文件')
  await picker.locator('.el-table__row', { hasText: name }).click()
  await picker.getByRole('button', { name: '确 定' }).click()
  await picker.waitFor({ state: 'hidden' })
  assert.equal(await page.locator('.restore-file input').inputValue(), name)

  // the question comes first: "取消" leaves the data as it is
  await page.getByRole('button', { name: '开始恢复' }).click()
  await page.locator('.el-message-box', { hasText: '恢复数据将导致现在的数据文件被覆盖，确认吗？' }).getByRole('button', { name: '取消' }).click()
  assert.equal(one(`SELECT name FROM baseinfo WHERE bid = '9101';`), '备份后')

  const restored = page.waitForResponse((r) => r.url().includes('/api/database/restore/databaseRestore'))
  await page.getByRole('button', { name: '开始恢复' }).click()
  await confirmBox('恢复数据将导致现在的数据文件被覆盖，确认吗？')
  const req = (await restored).request()
  assert.equal(req.method(), 'PUT')
  assert.deepEqual(JSON.parse(req.postData()), { filename: name })
  await toast(page, '数据库恢复成功').waitFor({ timeout: 60000 })
  await shot(page, 'database-restored')
  assert.equal(one(`SELECT name FROM baseinfo WHERE bid = '9101';`), '备份前')
  assert.equal(one(`SELECT COUNT(*) FROM baseinfo WHERE bid = '9102';`), '0')
})

test('backup files dialog deletes the ticked file; the automatic backup dialog saves and shows its settings again', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  fs.mkdirSync(backupDir(), { recursive: true })
  fs.writeFileSync(path.join(backupDir(), '2000-01-01_000000.sql'), '-- old\n')
  const before = backupFiles().length
  await openFromSidebar(server, page, BACKUP)
  await page.getByRole('button', { name: '查看备份文件' }).click()
  const dialog = dialogTitled('备份文件')
  await dialog.locator('.el-table__row', { hasText: '2000-01-01_000000.sql' }).locator('.el-checkbox').click()
  await dialog.getByRole('button', { name: '删除' }).click()
  await confirmBox('确认删除选中的 1 个备份文件吗？')
  await toast(page, '已删除 1 个备份文件').waitFor()
  await dialog.locator('.el-table__row', { hasText: '2000-01-01_000000.sql' }).waitFor({ state: 'detached' })
  assert.equal(backupFiles().length, before - 1)
  assert.ok(!fs.existsSync(path.join(backupDir(), '2000-01-01_000000.sql')))
  await dialog.getByRole('button', { name: '关 闭' }).click()
  await dialog.waitFor({ state: 'hidden' })

  const schedule = dialogTitled('自动备份设置')
  const choose = async (selector, text) => {
    await schedule.locator(selector).click()
    await page.locator('.el-select-dropdown:visible .el-select-dropdown__item', { hasText: new RegExp(`^\\s*${text}\\s*$`) }).click()
  }
  await page.getByRole('button', { name: '自动备份设置' }).click()
  await schedule.waitFor()
  // a ticked rule without its values is refused on the page
  await schedule.locator('.schedule-week').click()
  await schedule.getByRole('button', { name: '保 存' }).click()
  await toast(page, '请选择每周自动备份的星期和时间').waitFor()
  await schedule.locator('.schedule-day').click()
  await choose('.schedule-day-time', '02:30')
  await choose('.schedule-week-day', '周日')
  await choose('.schedule-week-time', '23:55')
  const saved = page.waitForRequest((r) => r.url().includes('/api/database/backup/saveAutoBackupParameters'))
  await schedule.getByRole('button', { name: '保 存' }).click()
  assert.deepEqual(JSON.parse((await saved).postData()), {
    isBackupEveryday: true, isBackupEveryWeek: true, value1: '02:30', weekSelect: '1', value2: '23:55'
  })
  await toast(page, '自动备份设置保存成功').waitFor()
  await schedule.waitFor({ state: 'hidden' })
  assert.equal(
    one(`SELECT CONCAT_WS('|', is_auto_back_every_day, time_of_every_day_backup, is_auto_back_every_week, week_of_every_week_backup, time_of_every_week_backup) FROM baseset ORDER BY id LIMIT 1;`),
    '1|02:30|1|1|23:55'
  )

  await page.reload()
  await page.getByRole('button', { name: '自动备份设置' }).click()
  await schedule.waitFor()
  const shown = async (selector) => (await schedule.locator(selector).innerText()).trim()
  await schedule.locator('.schedule-day-time', { hasText: '02:30' }).waitFor()
  assert.equal(await shown('.schedule-day-time'), '02:30')
  assert.equal(await shown('.schedule-week-day'), '周日')
  assert.equal(await shown('.schedule-week-time'), '23:55')
  assert.ok(await schedule.locator('.schedule-day').evaluate((el) => el.classList.contains('is-checked')))
  assert.ok(await schedule.locator('.schedule-week').evaluate((el) => el.classList.contains('is-checked')))
  await shot(page, 'database-schedule')
  await schedule.getByRole('button', { name: '取 消' }).click()
})

test('clearing: the master records lock their dependants; clearing one group empties it and only it', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  server.sql(`INSERT INTO nation_set (nation) VALUES ('测试族甲'), ('测试族乙');
    INSERT INTO marriage_set (marriage) VALUES ('测试婚况');`)
  const counts = () => ['nation_set', 'marriage_set', 'baseinfo', 'sys_user'].map((tb) => Number(one(`SELECT COUNT(*) FROM ${tb};`)))
  const [, marriages, persons, users] = counts()
  assert.ok(marriages > 0 && persons > 0)

  await openFromSidebar(server, page, CLEAR)
  const box = (key) => page.locator(`.clear-by-kind .el-checkbox[data-key="${key}"]`)
  const state = async (key) => box(key).evaluate((el) => [el.classList.contains('is-checked'), el.classList.contains('is-disabled')])

  await page.getByRole('button', { name: '清除数据' }).click()
  await toast(page, '请至少选择一项要清除的数据').waitFor()

  await box('isBaseInfo').click()
  assert.deepEqual(await state('isLabor'), [true, true])
  assert.deepEqual(await state('isResignHistory'), [true, true])
  assert.deepEqual(await state('isUsers'), [false, false])
  await box('isLabor').click({ force: true })
  assert.deepEqual(await state('isLabor'), [true, true], 'a locked group stays ticked')
  await box('isBaseInfo').click()
  assert.deepEqual(await state('isLabor'), [false, false])

  await box('isNation').click()
  const sent = page.waitForRequest((r) => r.url().includes('/api/database/clear/clearData'))
  await page.getByRole('button', { name: '清除数据' }).click()
  await confirmBox('此操作将永久清除所选数据，是否继续？')
  const body = JSON.parse((await sent).postData())
  assert.equal(Object.keys(body).length, 27)
  assert.deepEqual(Object.keys(body).filter((k) => body[k]), ['isNation'])
  await toast(page, '数据清除成功').waitFor({ timeout: 30000 })
  assert.deepEqual(counts(), [0, marriages, persons, users])

  // the date range must be whole and in order
  await page.locator('.clear-start input').fill('')
  await page.locator('.clear-start input').press('Enter')
  await page.getByRole('button', { name: '按时间段清除' }).click()
  await toast(page, '请选择完整的时间范围（开始日期和结束日期）').waitFor()
  await shot(page, 'database-clear')
})
