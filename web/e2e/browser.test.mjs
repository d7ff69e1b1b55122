// The browser application in Debian's Chromium against the real server built from this
// checkout, with its private MariaDB and Redis. Every request to an address other than the
// loopback one is aborted.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { chromium } from 'playwright-core'
import bcrypt from 'bcryptjs'
import {
  TestServer, missingPrerequisite, artifactsDir, ensureMenus, routeOf, menuChain, writeWorkbook,
  readWorkbook, fillTemplate, q, aborted, newContext as openContext, checkPageErrors, shot, toast,
  signIn as signInAs, fillAndSubmit as submitLogin, openFromSidebar as openPage, launchChromium,
  rememberServer, readyGuard
} from './support.mjs'

const prerequisite = missingPrerequisite()
const ARTIFACTS = prerequisite ? '' : artifactsDir()
const PAGES = ['system/user/index', 'baseset/nation/index', 'baseset/department/index', 'system/others/index', 'system/custom/index']
const CLERK = { id: 990001, name: 'clerk', password: 'Clerk-pass-1', role: 990001 }

let server
let browser
let admin // { context, page } of the administrator's session

const newContext = (options) => openContext(browser, options)
const signIn = (page, username, password) => signInAs(server, page, username, password)
const fillAndSubmit = (page, username, password, uuid) => submitLogin(server, page, username, password, uuid)
const openFromSidebar = (page, component) => openPage(server, page, component)

const skipUnlessReady = readyGuard(prerequisite)

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  server.fixtureFor = ensureMenus(server, PAGES)
  // A clerk whose role reaches the department page (not its clearing) and a nation page row
  // without the list permission.
  const hash = bcrypt.hashSync(CLERK.password, 10)
  server.sql(`
    INSERT INTO sys_user (user_id, user_name, nick_name, password, status) VALUES (${CLERK.id}, ${q(CLERK.name)}, '档案员小王', ${q(hash)}, '0');
    INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (${CLERK.role}, '档案员', 5, '0');
    INSERT INTO sys_user_role (user_id, role_id) VALUES (${CLERK.id}, ${CLERK.role});
    INSERT INTO sys_menu (menu_id, menu_name, parent_id, order_num, path, component, is_frame, is_cache, menu_type, perms, icon)
      VALUES (990300, '档案员工具', 0, 9, 'clerk', '', 1, 0, 'M', '', 'tool'),
             (990301, '民族查看', 990300, 1, 'nation-view', 'baseset/nation/index', 1, 0, 'C', '', '#');
  `)
  const links = [...menuChain(server, 'baseset/department/index'), 990300, 990301]
  server.sql(`INSERT INTO sys_role_menu (role_id, menu_id) VALUES ${links.map((m) => `(${CLERK.role}, ${m})`).join(', ')};`)
  browser = await launchChromium(chromium)
})

afterEach(checkPageErrors)

after(async () => {
  if (browser) await browser.close()
  if (server) {
    if (process.env.KV_WEB_KEEP_LOG) fs.writeFileSync(path.join(ARTIFACTS, 'server.log'), server.log)
    await server.stop()
  }
  if (aborted.length) console.log(`# aborted ${aborted.length} request(s) to outside addresses: ${[...new Set(aborted)].join(', ')}`)
})

test('first visit: the server that served the page is found silently, captcha sign-in, landing on /index', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  const context = await newContext()
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  const captcha = page.waitForResponse((r) => r.url().endsWith('/api/captchaImage'))
  await page.goto(server.origin + '/index')
  await page.waitForURL((u) => u.pathname === '/login' && u.searchParams.get('redirect') === '/index')
  const { uuid } = await (await captcha).json()
  await page.locator('.login-code-img').waitFor()
  assert.match(await page.locator('.login-code-img').getAttribute('src'), /^data:image\/gif;base64,./)
  assert.equal(await page.evaluate(() => localStorage.getItem('baseUrl')), `${server.origin}/api`)
  // Neither the red toast nor the connection dialog, and nothing else asked of the user.
  assert.equal(await page.locator('.el-message').count(), 0)
  assert.equal(await page.locator('.el-dialog', { hasText: '连接参数设置' }).isVisible(), false)
  assert.equal(await page.getByRole('button', { name: '连接参数' }).count(), 0)
  assert.equal(await page.getByRole('button', { name: '登 录' }).isDisabled(), false)

  await page.getByPlaceholder('密码').fill(server.adminPassword)
  assert.equal(await page.getByPlaceholder('密码').inputValue(), '●'.repeat(server.adminPassword.length))
  await shot(page, 'login')
  await fillAndSubmit(page, 'admin', server.adminPassword, uuid)

  assert.equal(await page.title(), '澜岫人事档案管理系统')
  const cookies = await context.cookies()
  assert.ok(cookies.some((c) => c.name === 'Admin-Token' && c.value.split('.').length === 3))
  await page.locator('.navbar').waitFor()
  await page.locator('.index-wrapper, .index-background').first().waitFor()
  await shot(page, 'home')
  admin = { context, page }
})

test('first visit whose server does not answer: the toast and the connection dialog with the page\'s own address; a test and a save connect', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  const context = await newContext()
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  // The first ask gets a refusal, as from something that is not this server.
  let refused = 0
  await page.route('**/api/captchaImage', (route) => {
    if (refused++ === 0) return route.fulfill({ status: 200, contentType: 'application/json', body: '{"code":500,"msg":"不在这里"}' })
    return route.continue()
  })
  await page.goto(server.origin + '/login')
  await toast(page, '与服务器端没有连接成功，请先设置连接参数！').waitFor()
  const dialog = page.locator('.el-dialog', { hasText: '连接参数设置' })
  await dialog.waitFor()
  assert.equal(await dialog.locator('input').inputValue(), `127.0.0.1:${server.port}`)
  assert.equal(await page.evaluate(() => localStorage.getItem('baseUrl')), null)
  assert.equal(await page.getByRole('button', { name: '登 录' }).isDisabled(), true)
  assert.equal(await page.getByRole('button', { name: '连接参数' }).isVisible(), true)

  await dialog.locator('input').fill(`localhost:${server.port}`)
  assert.equal(await dialog.getByRole('button', { name: '保存' }).isDisabled(), true)
  await dialog.getByRole('button', { name: '测试连接' }).click()
  await toast(page, '测试连接成功，请保存连接参数！').waitFor()
  const captcha = page.waitForResponse((r) => r.url().endsWith('/api/captchaImage'))
  await dialog.getByRole('button', { name: '保存' }).click()
  await toast(page, '连接参数保存成功！').waitFor()
  assert.equal(await page.evaluate(() => localStorage.getItem('baseUrl')), `http://127.0.0.1:${server.port}/api`)
  await captcha
  assert.match(await page.locator('.login-code-img').getAttribute('src'), /^data:image\/gif;base64,./)
  await context.close()
})

test('the side menu is built from the seed menu rows', { timeout: 60000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const tops = server.sql(
    "SELECT menu_name FROM sys_menu WHERE parent_id = 0 AND status = '0' AND visible = '0' AND menu_type IN ('M','C') AND menu_id <> 102 AND menu_id < 990000 ORDER BY order_num;",
    { json: true }
  )
  assert.ok(tops.length > 0)
  const side = admin.page.locator('.sidebar-container')
  for (const [name] of tops) await side.getByText(name, { exact: true }).first().waitFor()
})

test('dictionary page: the menu opens it, a workbook with a blank row gives the numbered message, a good one imports, the page exports', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const { page } = admin
  await openFromSidebar(page, 'baseset/nation/index')
  await page.locator('.dictionary-page').waitFor()

  const bad = path.join(ARTIFACTS, 'nation-with-blank-row.xlsx')
  writeWorkbook(bad, [['民族类型'], ['回族'], [null], ['满族']])
  await page.getByRole('button', { name: '导入' }).click()
  let dialog = page.locator('.el-dialog', { hasText: '民族类型导入' })
  await dialog.locator('input[type=file]').setInputFiles(bad)
  await dialog.getByRole('button', { name: '确 定' }).click()
  const result = page.locator('.el-message-box', { hasText: '导入结果' })
  await result.waitFor()
  const text = await result.locator('.import-result').innerText()
  assert.match(text, /导入失败，共 1 条数据错误，错误如下：\s*\n1、错误：第 3 行的 民族类型 列数据为空！/)
  assert.match(await result.locator('.import-result').getAttribute('style'), /color/)
  await shot(page, 'import-result')
  await result.getByRole('button').last().click()
  assert.equal(server.sql("SELECT COUNT(*) FROM nation_set WHERE nation IN ('回族', '满族');").trim(), '0')

  const good = path.join(ARTIFACTS, 'nation-good.xlsx')
  writeWorkbook(good, [['民族类型'], ['回族'], ['满族']])
  await page.getByRole('button', { name: '导入' }).click()
  dialog = page.locator('.el-dialog', { hasText: '民族类型导入' })
  await dialog.locator('input[type=file]').setInputFiles(good)
  await dialog.getByRole('button', { name: '确 定' }).click()
  await page.locator('.el-message-box', { hasText: '导入成功，共 2 条数据' }).waitFor()
  await page.locator('.el-message-box').getByRole('button').last().click()
  await page.locator('.el-table', { hasText: '满族' }).waitFor()
  await page.locator('.el-message-box').waitFor({ state: 'hidden' })
  await shot(page, 'nation')

  await page.getByRole('button', { name: '导出' }).click()
  const download = page.waitForEvent('download')
  await page.locator('.el-dropdown-menu__item', { hasText: '导出当前页' }).click()
  const file = await download
  assert.match(file.suggestedFilename(), /^nation_\d{13}\.xlsx$/)
  const saved = path.join(ARTIFACTS, file.suggestedFilename())
  await file.saveAs(saved)
  const rows = readWorkbook(saved)
  assert.equal(rows[0][0], '民族类型')
  assert.deepEqual(rows.slice(1).map((r) => r[0]).sort(), ['回族', '满族'].sort())
  await toast(page, '文件下载已启动，请稍后在文件保存记录中查看').waitFor()
})

test('department, settings and column title pages work against the server', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const { page } = admin

  // "新增" keeps the dialog open for the next department, its order raised by one.
  await openFromSidebar(page, 'baseset/department/index')
  await page.locator('.department-page .el-table', { hasText: '部门列表' }).waitFor()
  await page.locator('.department-page .el-table__row', { hasText: '部门列表' }).getByRole('button', { name: '新增' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '新增部门' })
  await dialog.getByPlaceholder('请输入部门名称').fill('  人事处 ')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  assert.equal(await dialog.isVisible(), true)
  assert.equal(await dialog.locator('.el-input-number input').inputValue(), '1')
  await dialog.getByPlaceholder('请输入部门名称').fill('财务处')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await page.locator('.department-page .el-table', { hasText: '财务处' }).waitFor()
  await dialog.getByRole('button', { name: '取 消' }).click()
  assert.deepEqual(
    server.sql("SELECT dept_name, ancestors, order_num FROM department_set WHERE parent_id = 100 ORDER BY dept_id;", { json: true }),
    [['人事处', '0,100', '0'], ['财务处', '0,100', '1']]
  )
  await shot(page, 'department')

  // Saving the settings with the nickname shown puts it in the top bar at once.
  await page.goto(server.origin + routeOf(server, 'system/others/index'))
  const form = page.locator('.others-page')
  await form.locator('.el-form-item', { hasText: '顶栏显示用户昵称' }).locator('.el-switch').click()
  await form.getByRole('button', { name: '保存设置' }).click()
  await page.locator('.el-message-box', { hasText: '确定要保存相关参数数据吗？' }).getByRole('button', { name: /确定|OK/ }).click()
  await toast(page, '相关参数保存成功！').waitFor()
  await page.locator('.user-nickname', { hasText: '管理员' }).waitFor()
  assert.equal(server.sql('SELECT is_nick_name FROM baseset ORDER BY id LIMIT 1;').trim(), '1')
  await shot(page, 'settings')

  await page.goto(server.origin + routeOf(server, 'system/custom/index'))
  await page.locator('.custom-page .el-table', { hasText: '出生日期' }).waitFor()
  await page.locator('.custom-page .el-table__row', { hasText: '编号' }).first().getByRole('button', { name: '修改' }).click()
  await toast(page, '此项目不能被修改！').waitFor()
  await shot(page, 'custom')
})

test('pages stay alive in their tabs: a typed filter survives a tab switch, not closing or refreshing the tab', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const { page } = admin
  await page.goto(server.origin + '/index')
  const tags = page.locator('.tags-view-container')
  const tab = (title) => tags.locator('.tags-view-item', { hasText: title }).first()
  const nationPath = routeOf(server, 'baseset/nation/index')
  // The page shown once the change of pages (a leave, then an enter animation) is over: a
  // leaving page still shows its old content for a moment.
  const settled = () =>
    page.waitForFunction(() => !document.querySelector('.app-main .fade-transform-leave-active, .app-main .fade-transform-enter-active'))
  const filterValue = async () => {
    await settled()
    return page.locator('.dictionary-page').getByPlaceholder('请输入民族类型').inputValue()
  }
  const typeFilter = async (text) => {
    await settled()
    await page.locator('.dictionary-page').getByPlaceholder('请输入民族类型').fill(text)
  }
  const showTab = async (title, path) => {
    await tab(title).click()
    await page.waitForURL((u) => u.pathname === path)
  }

  await openFromSidebar(page, 'baseset/nation/index')
  await typeFilter('回')
  await openFromSidebar(page, 'baseset/department/index')
  await page.locator('.department-page').waitFor()
  await showTab('民族类型', nationPath)
  assert.equal(await filterValue(), '回')
  await shot(page, 'tab-kept')

  await tab('民族类型').locator('.tag-close').click()
  await page.waitForURL((u) => u.pathname !== nationPath)
  assert.equal(await tab('民族类型').count(), 0)
  await settled()
  await openFromSidebar(page, 'baseset/nation/index')
  assert.equal(await filterValue(), '')

  await typeFilter('满')
  await tab('民族类型').click({ button: 'right' })
  await page.locator('.contextmenu li', { hasText: '刷新页面' }).click()
  // The tab opens anew through the redirect page: the old content goes.
  await page.waitForFunction(() => document.querySelector('.dictionary-page input')?.value === '')
  assert.equal(new URL(page.url()).pathname, nationPath)
  assert.equal(await filterValue(), '')
  // The refreshed page is kept again.
  await typeFilter('藏')
  await showTab('部门设置', routeOf(server, 'baseset/department/index'))
  await settled()
  await showTab('民族类型', nationPath)
  assert.equal(await filterValue(), '藏')
})

test('both menus: the top bar lists the top-level entries, the side menu the children of the chosen one', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const { page } = admin
  const dirName = (component) => server.sql(`SELECT menu_name FROM sys_menu WHERE menu_id = ${menuChain(server, component).at(-1)};`).trim()
  const basesetName = dirName('baseset/nation/index')
  const systemName = dirName('system/user/index')
  const topRows = server.sql("SELECT menu_name, menu_id FROM sys_menu WHERE parent_id = 0 AND status = '0' AND visible = '0' AND menu_type IN ('M','C');", { json: true })
  const seedTops = topRows.filter(([, id]) => Number(id) < 990000).map(([n]) => n)
  const allTops = topRows.map(([n]) => n)
  try {
    await page.goto(server.origin + '/index')
    await page.locator('.avatar-container').click()
    await page.locator('.el-dropdown-menu__item', { hasText: '布局设置' }).click()
    const drawer = page.locator('.el-drawer', { hasText: '布局设置' })
    await drawer.locator('.el-radio', { hasText: '混合菜单' }).click()
    await drawer.getByRole('button', { name: '保存配置' }).click()
    await toast(page, '布局设置已保存').waitFor()

    const top = page.locator('.navbar .top-nav-menu')
    const side = page.locator('.sidebar-container')
    const topTitles = async () => (await top.locator(':scope > .el-menu-item').allInnerTexts()).map((s) => s.trim())
    // The menu fits its entries to the width once it is laid out.
    await page.waitForFunction((n) => document.querySelectorAll('.navbar .top-nav-menu > .el-menu-item').length >= n, seedTops.length)
    const shown = await topTitles()
    for (const name of seedTops) assert.ok(shown.includes(name), `top bar lacks ${name}: ${shown.join(', ')}`)
    for (const name of shown) assert.ok(allTops.includes(name), `top bar shows ${name}, which is no top-level entry`)
    assert.equal(await top.locator('.el-sub-menu__title', { hasText: systemName }).count(), 0)
    await shot(page, 'both-menus-top')

    await top.locator('.el-menu-item', { hasText: basesetName }).click()
    await page.waitForURL((u) => u.pathname.startsWith(routeOf(server, 'baseset/department/index').replace(/[^/]+$/, '')))
    await side.locator('.el-menu-item', { hasText: '民族类型' }).waitFor()
    await side.locator('.el-menu-item', { hasText: '部门设置' }).waitFor()
    await shot(page, 'both-menus')
    assert.equal(await side.locator('.el-menu-item', { hasText: '用户管理' }).count(), 0, await side.innerText())

    await top.locator('.el-menu-item', { hasText: systemName }).click()
    await page.waitForURL((u) => u.pathname.startsWith(routeOf(server, 'system/user/index').replace(/[^/]+$/, '')))
    await side.locator('.el-menu-item', { hasText: '用户管理' }).waitFor()
    assert.equal(await side.locator('.el-menu-item', { hasText: '民族类型' }).count(), 0)
    assert.match(await top.locator('.el-menu-item', { hasText: systemName }).getAttribute('class'), /is-active/)

    // A page outside the menu keeps the side menu of the directory chosen before.
    await page.locator('.tags-view-item', { hasText: '首页' }).click()
    await page.waitForURL((u) => u.pathname === '/index')
    await side.locator('.el-menu-item', { hasText: '用户管理' }).waitFor()
    await side.locator('.el-menu-item', { hasText: '用户管理' }).click()
    await page.waitForURL((u) => u.pathname === routeOf(server, 'system/user/index'))
  } finally {
    await page.evaluate(() => localStorage.removeItem('layout-setting-kvrsda'))
    await page.goto(server.origin + '/index')
  }
})

test('users page: create a user and see it in the list, then export the list', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const { page } = admin
  await page.goto(server.origin + routeOf(server, 'system/user/index'))
  await page.locator('.user-page').waitFor()
  await page.getByRole('button', { name: '新增' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '新增用户' })
  await dialog.waitFor()
  await dialog.getByPlaceholder('请输入用户账号').fill('webuser1')
  await dialog.getByPlaceholder('请输入用户昵称').fill('网页用户')
  await dialog.getByPlaceholder('请输入用户密码').fill('Passw0rd-1')
  await dialog.getByRole('button', { name: '确 定' }).click()
  await toast(page, '新增成功').waitFor()
  await page.locator('.el-table__body', { hasText: 'webuser1' }).waitFor()
  assert.equal(server.sql("SELECT nick_name FROM sys_user WHERE user_name = 'webuser1';").trim(), '网页用户')
  await shot(page, 'users')

  await page.getByRole('button', { name: '导出' }).click()
  const download = page.waitForEvent('download')
  await page.locator('.el-dropdown-menu__item', { hasText: '导出全部或选中' }).click()
  const file = await download
  assert.match(file.suggestedFilename(), /^user_\d{13}\.xlsx$/)
  const saved = path.join(ARTIFACTS, file.suggestedFilename())
  await file.saveAs(saved)
  const rows = readWorkbook(saved)
  assert.ok(rows[0].includes('用户账号'), 'header row: ' + rows[0].join(','))
  const col = rows[0].indexOf('用户账号')
  assert.deepEqual(rows.slice(1).map((r) => r[col]).sort(), ['admin', 'clerk', 'webuser1'].sort())
})

test('users page: the downloaded template, filled with a repeated account, gives the numbered message and stores nothing', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const { page } = admin
  await page.goto(server.origin + routeOf(server, 'system/user/index'))
  await page.locator('.user-page').waitFor()
  await page.getByRole('button', { name: '导入' }).click()
  const dialog = page.locator('.el-dialog', { hasText: '用户导入' })
  await dialog.waitFor()
  const download = page.waitForEvent('download')
  await dialog.getByText('下载模板').click()
  const file = await download
  assert.equal(file.suggestedFilename(), '用户数据导入模板.xlsx')
  const template = path.join(ARTIFACTS, 'user-template.xlsx')
  await file.saveAs(template)
  const titles = readWorkbook(template)[0]
  assert.ok(titles.includes('用户账号') && titles.includes('用户昵称'), 'template titles: ' + titles.join(','))

  const filled = path.join(ARTIFACTS, 'user-template-filled.xlsx')
  fillTemplate(template, filled, [
    { 用户账号: 'webimp1', 用户昵称: '导入一' },
    { 用户账号: 'webimp1', 用户昵称: '导入二' }
  ])
  await dialog.locator('input[type=file]').setInputFiles(filled)
  await dialog.getByRole('button', { name: '确 定' }).click()
  const result = page.locator('.el-message-box', { hasText: '导入结果' })
  await result.waitFor()
  const text = await result.locator('.import-result').innerText()
  assert.match(text, /导入失败，共 1 条数据错误：\s*\n1、第 3 行的用户账号 webimp1 与第 2 行重复！/)
  await shot(page, 'user-import-result')
  await result.getByRole('button').last().click()
  assert.equal(server.sql("SELECT COUNT(*) FROM sys_user WHERE user_name = 'webimp1';").trim(), '0')
})

test('a user without the permission: the server refuses with a warning toast, the page pre-check stops the change', { timeout: 90000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  const context = await newContext()
  await rememberServer(context, server)
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  try {
    await signIn(page, CLERK.name, CLERK.password)
    const sent = []
    page.on('request', (r) => sent.push(`${r.method()} ${new URL(r.url()).pathname}`))

    // The nation page row carries no list permission for this role: code 601, no re-login box.
    await page.goto(server.origin + '/clerk/nation-view')
    await toast(page, '权限不足').waitFor()
    assert.match(await toast(page, '权限不足').getAttribute('class'), /el-message--warning/)
    assert.equal(await page.locator('.el-message-box').count(), 0)

    await page.goto(server.origin + routeOf(server, 'baseset/department/index'))
    await page.locator('.department-page .el-table', { hasText: '部门列表' }).waitFor()
    const before = server.sql('SELECT COUNT(*) FROM department_set;').trim()
    sent.length = 0
    await page.getByRole('button', { name: '清除全部' }).click()
    await toast(page, '您没有权限操作该功能！请联系管理员进行授权。').waitFor()
    await shot(page, 'refusal')
    assert.equal(await page.locator('.el-message-box').count(), 0)
    assert.deepEqual(sent.filter((s) => !s.startsWith('GET ')), [])
    assert.ok(sent.some((s) => s === 'GET /api/common/getMenuRoleByUserId'))
    assert.equal(server.sql('SELECT COUNT(*) FROM department_set;').trim(), before)
  } finally {
    await context.close()
  }
})

test('a new browser session starts signed out although the token cookie is still there', { timeout: 60000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  const token = await server.apiLogin(CLERK.name, CLERK.password)
  assert.equal((await server.api(token, 'GET', '/getInfo')).body.code, 200)
  const context = await newContext()
  await context.addCookies([{ name: 'Admin-Token', value: token, url: server.origin }])
  await rememberServer(context, server, { always: true })
  const page = await context.newPage()
  try {
    await page.goto(server.origin + '/index')
    await page.waitForURL((u) => u.pathname === '/login')
    assert.equal((await context.cookies()).some((c) => c.name === 'Admin-Token'), false)
    assert.equal(await page.evaluate(() => sessionStorage.getItem('hasVisited')), 'true')
  } finally {
    await context.close()
  }
})

test('an expired session opens one re-login box although several calls fail', { timeout: 60000 }, async (t) => {
  if (!skipUnlessReady(t)) return
  if (!admin) return t.skip('needs the sign-in test')
  const { page } = admin
  await page.goto(server.origin + routeOf(server, 'baseset/nation/index'))
  await page.locator('.dictionary-page .el-table', { hasText: '满族' }).waitFor()
  for (const key of server.sessionKeys()) server.redis('DEL', key)
  // Three list calls leave in the same moment (clicked in one task: the box would cover the
  // buttons after the first reply).
  await page.evaluate(() => {
    const buttons = [...document.querySelectorAll('.dictionary-page button')]
    const search = buttons.find((b) => b.textContent.includes('搜索'))
    const reset = buttons.find((b) => b.textContent.includes('重置'))
    search.click()
    search.click()
    reset.click()
  })
  const box = page.locator('.el-message-box', { hasText: '登录状态已过期，您可以继续留在该页面，或者重新登录' })
  await box.waitFor()
  await page.waitForTimeout(800)
  assert.equal(await page.locator('.el-message-box:visible').count(), 1)
  assert.equal(await box.locator('.el-message-box__title').innerText(), '系统提示')
  await shot(page, 'relogin')
  await box.getByRole('button', { name: '重新登录' }).click()
  await page.waitForURL((u) => u.pathname === '/login')
  assert.equal((await admin.context.cookies()).some((c) => c.name === 'Admin-Token'), false)
})
