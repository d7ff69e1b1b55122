// The shell and the list frame as a new user meets them in Chromium against the real server:
// the first load, wide tables, many tabs, failed calls without console errors, and the login
// page after a failed attempt.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import bcrypt from 'bcryptjs'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, ensureMenus, routeOf, q, newContext, expectPageErrors,
  checkPageErrors, shot, toast, openFromSidebar, launchChromium, rememberServer, readyGuard,
  signedIn, shutDown, signIn
} from './support.mjs'

const prerequisite = missingPrerequisite()
const MAIN_SCRIPT_LIMIT = 600 * 1024

let server
let browser
let admin // { context, page }

const ready = readyGuard(prerequisite)

// A context that already knows the server's address, as after the connection dialog.
async function connectedContext(options) {
  const context = await newContext(browser, options)
  await rememberServer(context, server)
  return context
}

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
  ensureMenus(server, ['system/user/index', 'baseset/nation/index'])
  // Users whose names are as long as real ones, so that a narrow column shows.
  const hash = bcrypt.hashSync('Passw0rd-1', 10)
  const values = Array.from({ length: 6 }, (_, i) =>
    `(${990100 + i}, ${q(`zhangsanfeng${i}`)}, ${q(`张三丰${i}号`)}, ${q(hash)}, '0', '1380013800${i}')`
  ).join(', ')
  server.sql(`INSERT INTO sys_user (user_id, user_name, nick_name, password, status, phonenumber) VALUES ${values};`)
  browser = await launchChromium(chromium)
  admin = await signedIn(browser, server, 'admin', server.adminPassword)
})

after(() => shutDown(browser, server))

afterEach(checkPageErrors)

test('a cold load of /login: the main script comes as its gzip twin, cached, within its size, the form shows', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const context = await connectedContext()
  // When the form with its captcha picture first shows, from the start of the page's load.
  await context.addInitScript(() => {
    new MutationObserver((_, observer) => {
      if (document.querySelector('.login-form .login-code-img')) {
        window.__formShown = performance.now()
        observer.disconnect()
      }
    }).observe(document, { childList: true, subtree: true })
  })
  const page = await context.newPage()
  try {
    const scripts = []
    page.on('response', (r) => {
      if (/\/static\/js\/index-[^/]+\.js$/.test(new URL(r.url()).pathname)) scripts.push(r)
    })
    await page.goto(server.origin + '/login')
    await page.locator('.login-form').waitFor()
    await page.locator('.login-code-img').waitFor()
    assert.equal(scripts.length, 1, 'one main script')
    const [main] = scripts
    // The build's gzip twin, cached for a year; the start page is revalidated.
    const headers = await main.allHeaders()
    assert.equal(headers['content-encoding'], 'gzip')
    assert.equal(headers.vary, 'Accept-Encoding')
    assert.equal(headers['cache-control'], 'public, max-age=31536000, immutable')
    const start = await page.request.get(server.origin + '/login')
    assert.equal(start.headers()['cache-control'], 'no-cache')
    assert.match(start.headers().etag, /^"[0-9a-f]{16}"$/)
    // The same script asked for without gzip comes as it is.
    const direct = await fetch(main.url(), { headers: { 'Accept-Encoding': 'br' } })
    assert.equal(direct.headers.get('content-encoding'), null)
    const size = (await main.body()).length
    assert.ok(size <= MAIN_SCRIPT_LIMIT, `main script ${size} bytes`)
    // The time to the form is a figure for the notes, not something to pass or fail on.
    const shown = await page.evaluate(() => window.__formShown)
    t.diagnostic(`main script ${size} bytes; form shown by ${Math.round(shown)} ms`)
    assert.equal(await page.locator('#loader-wrapper').count(), 0, 'the loading curtain is gone')
    await shot(page, 'shell-login')
  } finally {
    await context.close()
  }
})

test('the user list at 1024, 1440 and 1920 px: the operation column is whole and on screen, headers and names fit', { timeout: 90000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  for (const width of [1024, 1440, 1920]) {
    await page.setViewportSize({ width, height: 900 })
    await page.goto(server.origin + routeOf(server, 'system/user/index'))
    await page.locator('.user-page .el-table__body', { hasText: 'zhangsanfeng5' }).waitFor()
    await page.waitForTimeout(300) // the table lays its columns out after a resize
    const layout = await page.evaluate(() => {
      const table = document.querySelector('.user-page .el-table')
      const box = table.getBoundingClientRect()
      // The fixed operation column's icons of every row.
      const icons = [...table.querySelectorAll('tbody .el-table-fixed-column--right .el-button')].map((b) => {
        const r = b.getBoundingClientRect()
        return { row: b.closest('tr').rowIndex, left: r.left, right: r.right, top: Math.round(r.top) }
      })
      const headers = [...table.querySelectorAll('thead th .cell')].map((c) => ({
        text: c.textContent.trim(),
        lines: Math.round(c.getBoundingClientRect().height / parseFloat(getComputedStyle(c).lineHeight)),
        clipped: c.scrollWidth > c.clientWidth + 1
      }))
      const names = [...table.querySelectorAll('tbody td .cell')]
        .filter((c) => /^zhangsanfeng\d$|^张三丰\d号$/.test(c.textContent.trim()))
        .map((c) => ({ text: c.textContent.trim(), clipped: c.scrollWidth > c.clientWidth + 1 }))
      return { box: { left: box.left, right: box.right }, innerWidth: window.innerWidth, icons, headers, names }
    })
    await shot(page, `shell-users-${width}`)
    assert.equal(layout.icons.length, 6 * 4, `${width}: four icons per user row`)
    // Whole: a row's icons side by side on one line.
    for (const row of new Set(layout.icons.map((i) => i.row))) {
      const tops = new Set(layout.icons.filter((i) => i.row === row).map((i) => i.top))
      assert.equal(tops.size, 1, `${width}: the icons of row ${row} on ${tops.size} lines`)
    }
    for (const icon of layout.icons) {
      assert.ok(icon.left >= layout.box.left && icon.right <= Math.min(layout.box.right, layout.innerWidth),
        `${width}: icon ${JSON.stringify(icon)} outside the table ${JSON.stringify(layout.box)}`)
    }
    for (const h of layout.headers.filter((x) => x.text)) {
      assert.equal(h.lines, 1, `${width}: header ${h.text} on ${h.lines} lines`)
      assert.equal(h.clipped, false, `${width}: header ${h.text} cut`)
    }
    assert.equal(layout.names.length, 12)
    for (const n of layout.names) assert.equal(n.clipped, false, `${width}: ${n.text} cut`)
  }
  await page.setViewportSize({ width: 1440, height: 900 })
})

test('22 open tabs: the active one is scrolled into view, the wheel moves the bar sideways', { timeout: 120000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  await page.goto(server.origin + '/index')
  const components = server
    .sql("SELECT component FROM sys_menu WHERE menu_type = 'C' AND status = '0' AND visible = '0' AND component <> '' AND menu_id < 990000 ORDER BY parent_id, order_num;", { json: true })
    .map(([c]) => c)
  assert.ok(components.length >= 21, `${components.length} pages in the menu`)
  const bar = page.locator('.tags-view-wrapper .el-scrollbar__wrap')
  const activeInView = () =>
    page.evaluate(() => {
      const wrap = document.querySelector('.tags-view-wrapper .el-scrollbar__wrap').getBoundingClientRect()
      const tab = document.querySelector('.tags-view-item.active').getBoundingClientRect()
      return { inView: tab.left >= wrap.left - 0.5 && tab.right <= wrap.right + 0.5, tab: [tab.left, tab.right], bar: [wrap.left, wrap.right] }
    })
  for (const component of components.slice(0, 21)) {
    await openFromSidebar(server, page, component)
    const seen = await activeInView()
    assert.ok(seen.inView, `${component}: active tab ${seen.tab} outside the bar ${seen.bar}`)
  }
  assert.equal(await page.locator('.tags-view-item').count(), 22)
  await shot(page, 'shell-tabs')

  // Back to the first tab: the bar scrolls to its start.
  await page.locator('.tags-view-item', { hasText: '首页' }).click()
  await page.waitForURL((u) => u.pathname === '/index')
  await page.waitForFunction(() => document.querySelector('.tags-view-wrapper .el-scrollbar__wrap').scrollLeft === 0)
  assert.ok((await activeInView()).inView)

  // The wheel over the bar moves it sideways, the page below stays where it is.
  const box = await bar.boundingBox()
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  await page.mouse.wheel(0, 300)
  await page.waitForFunction(() => document.querySelector('.tags-view-wrapper .el-scrollbar__wrap').scrollLeft > 0)
  const moved = await bar.evaluate((el) => el.scrollLeft)
  await page.mouse.wheel(0, -100)
  await page.waitForFunction((m) => document.querySelector('.tags-view-wrapper .el-scrollbar__wrap').scrollLeft < m, moved)

  // Choosing a tab far to the right brings it in.
  const last = page.locator('.tags-view-item').last()
  await page.evaluate(() => (document.querySelector('.tags-view-wrapper .el-scrollbar__wrap').scrollLeft = 0))
  await last.evaluate((el) => el.click())
  await page.waitForFunction(() => {
    const wrap = document.querySelector('.tags-view-wrapper .el-scrollbar__wrap').getBoundingClientRect()
    const tab = document.querySelector('.tags-view-item.active').getBoundingClientRect()
    return tab.right <= wrap.right + 0.5 && tab.left >= wrap.left - 0.5
  })
  await page.locator('.tags-view-item.active').click({ button: 'right' })
  await page.locator('.contextmenu li', { hasText: '关闭其他' }).click()
})

test('refused changes show their message and nothing reaches the console as an error', { timeout: 90000 }, async (t) => {
  if (!ready(t)) return
  const { page } = admin
  const cases = [
    {
      name: 'a duplicate user account',
      component: 'system/user/index',
      open: () => page.locator('.user-page').getByRole('button', { name: '新增' }).click(),
      dialog: '新增用户',
      fill: async (d) => {
        await d.getByPlaceholder('请输入用户账号').fill('zhangsanfeng1')
        await d.getByPlaceholder('请输入用户昵称').fill('重复的人')
        await d.getByPlaceholder('请输入用户密码').fill('Passw0rd-1')
      }
    },
    {
      name: 'a duplicate nation',
      component: 'baseset/nation/index',
      open: () => page.locator('.dictionary-page').getByRole('button', { name: '新增' }).click(),
      dialog: '民族类型',
      fill: (d) => d.getByPlaceholder('请输入民族类型').fill('汉族')
    }
  ]
  server.sql("INSERT INTO nation_set (nation) SELECT '汉族' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM nation_set WHERE nation = '汉族');")
  for (const c of cases) {
    await page.goto(server.origin + routeOf(server, c.component))
    await c.open()
    const dialog = page.locator('.el-dialog', { hasText: c.dialog }).first()
    await c.fill(dialog)
    const reply = page.waitForResponse((r) => r.request().method() === 'POST' && r.url().includes('/api/'))
    await dialog.getByRole('button', { name: '确 定' }).click()
    const body = await (await reply).json()
    assert.notEqual(body.code, 200, `${c.name}: ${JSON.stringify(body)}`)
    await page.locator('.el-message, .el-notification', { hasText: body.msg }).first().waitFor()
    assert.equal(await dialog.isVisible(), true, `${c.name}: the dialog stays open`)
    await page.waitForTimeout(300)
    checkPageErrors()
    await dialog.getByRole('button', { name: '取 消' }).click()
  }

  // A wrong old password in the personal centre.
  await page.goto(server.origin + '/user/profile/resetPwd')
  const form = page.locator('.profile-page .el-tab-pane', { hasText: '旧密码' })
  await form.getByPlaceholder('请输入旧密码').fill('not-the-password')
  await form.getByPlaceholder('请输入新密码').fill('Another-pass-1')
  await form.getByPlaceholder('请确认新密码').fill('Another-pass-1')
  const reply = page.waitForResponse((r) => r.url().includes('/api/system/user/profile/updatePwd'))
  await form.getByRole('button', { name: '保存' }).click()
  const body = await (await reply).json()
  assert.notEqual(body.code, 200)
  await page.locator('.el-message, .el-notification', { hasText: body.msg }).first().waitFor()
  await page.waitForTimeout(300)
  await shot(page, 'shell-wrong-old-password')
})

test('after a wrong captcha the picture is new and the field empty, without the required-field message', { timeout: 60000 }, async (t) => {
  if (!ready(t)) return
  const context = await connectedContext()
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  try {
    const first = page.waitForResponse((r) => r.url().endsWith('/api/captchaImage'))
    await page.goto(server.origin + '/login')
    const { uuid } = await (await first).json()
    const firstPicture = await page.locator('.login-code-img').getAttribute('src')
    await page.getByPlaceholder('账号').fill('admin')
    await page.getByPlaceholder('密码').fill(server.adminPassword)
    const wrong = server.captchaAnswer(uuid) === 'zzzz' ? 'yyyy' : 'zzzz'
    await page.getByPlaceholder('验证码').fill(wrong)
    const again = page.waitForResponse((r) => r.url().endsWith('/api/captchaImage'))
    await page.getByRole('button', { name: '登 录' }).click()
    const next = await (await again).json()
    await page.waitForFunction((src) => document.querySelector('.login-code-img').getAttribute('src') !== src, firstPicture)
    assert.notEqual(next.uuid, uuid)
    assert.equal(await page.getByPlaceholder('验证码').inputValue(), '')
    await page.waitForTimeout(500)
    assert.equal(await page.locator('.el-form-item__error', { hasText: '请输入右侧验证码' }).count(), 0)
    assert.equal(await page.locator('.el-form-item.is-error').count(), 0)
    await shot(page, 'shell-login-after-wrong-captcha')

    // Submitting again with the field empty asks for the code.
    await page.getByRole('button', { name: '登 录' }).click()
    await page.locator('.el-form-item__error', { hasText: '请输入右侧验证码' }).waitFor()
    // And with the new code the sign-in goes through.
    await page.getByPlaceholder('验证码').fill(server.captchaAnswer(next.uuid))
    await page.getByRole('button', { name: '登 录' }).click()
    await page.waitForURL((u) => u.pathname === '/index')
  } finally {
    await context.close()
  }
})

// The toolbar entries that open a dialog on each page; an entry a page does not have is
// passed over, but every page opens at least two.
const DIALOG_PAGES = [
  ['files/baseinfo/index', ['新增', '高级搜索', '列设置', '导入', { menu: '记录', items: ['调动记录', '离职记录', '离职人员历史'] }]],
  ['files/labor/index', ['新增', '高级查询', '高级搜索', '列设置', '导入']],
  ['files/certificate/index', ['新增', '高级查询', '高级搜索', '列设置', '导入']]
]

// What of each shown dialog lies outside the window or beyond 95 % of its width and 90 % of
// its height.
function dialogsOutside() {
  const W = window.innerWidth
  const H = window.innerHeight
  return [...document.querySelectorAll('.el-dialog')]
    .filter((d) => d.offsetParent !== null)
    .map((d) => {
      const r = d.getBoundingClientRect()
      const title = (d.querySelector('.el-dialog__title') || {}).textContent || '?'
      const faults = []
      if (r.left < 0 || r.top < 0 || r.right > W + 0.5 || r.bottom > H + 0.5) faults.push(`at ${r.left},${r.top}-${r.right},${r.bottom}`)
      if (r.width > 0.95 * W + 0.5) faults.push(`${r.width} wide`)
      if (r.height > 0.9 * H + 0.5) faults.push(`${r.height} tall`)
      return faults.length ? `${title}: ${faults.join(', ')} in ${W}x${H}` : ''
    })
    .filter(Boolean)
}

for (const viewport of [{ width: 1024, height: 768 }, { width: 1440, height: 900 }]) {
  test(`at ${viewport.width}x${viewport.height} the side menu folds below 1200 px and every dialog of the personnel, contract and certificate pages lies inside the window`, { timeout: 180000 }, async (t) => {
    if (!ready(t)) return
    const context = await connectedContext({ viewport })
    const page = await context.newPage()
    page.setDefaultTimeout(15000)
    try {
      await signIn(server, page, 'admin', server.adminPassword)
      await page.locator('.navbar').waitFor()
      const narrow = viewport.width < 1200
      await page.locator(narrow ? '.app-wrapper.hideSidebar' : '.app-wrapper.openSidebar').waitFor()
      if (narrow) {
        // the toggle still opens it
        await page.locator('.hamburger-container').click()
        await page.locator('.app-wrapper.openSidebar').waitFor()
        await page.locator('.hamburger-container').click()
        await page.locator('.app-wrapper.hideSidebar').waitFor()
      }
      for (const [component, openers] of DIALOG_PAGES) {
        await page.goto(server.origin + routeOf(server, component))
        await page.locator('.app-main .el-table').first().waitFor()
        let opened = 0
        for (const opener of openers) {
          const name = typeof opener === 'string' ? opener : opener.menu
          const button = page.locator('.app-main').getByRole('button', { name, exact: true }).first()
          if (!(await button.count()) || !(await button.isVisible()) || (await button.isDisabled())) continue
          for (const item of typeof opener === 'string' ? [null] : opener.items) {
            await button.click()
            if (item) await page.locator('.el-dropdown-menu__item:visible', { hasText: item }).first().click()
            const dialog = page.locator('.el-dialog:visible').last()
            await dialog.waitFor()
            await page.waitForTimeout(400) // its opening animation and its rows
            const faults = await page.evaluate(dialogsOutside)
            if (faults.length) await shot(page, `dialog-outside-${viewport.width}-${opened}`)
            assert.deepEqual(faults, [], `${component} ${name}${item ? ' / ' + item : ''}`)
            opened++
            await dialog.locator('.el-dialog__headerbtn').first().click()
            await dialog.waitFor({ state: 'hidden' })
          }
        }
        assert.ok(opened >= 2, `${component}: ${opened} dialog(s) opened`)
      }
    } finally {
      await context.close()
    }
  })
}
