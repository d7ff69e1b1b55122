// Runs the real server built from this checkout for the browser tests: a fresh database on the
// private MariaDB that scripts/test-env.sh started, the private Redis, a temporary runtime
// folder with its own application.yaml, and the built executable started in it. Also the
// browser side every test file shares: contexts that keep to the loopback address and record
// the pages' errors, sign-in, the side menu, toasts and screenshots.
import { spawn, execFileSync } from 'node:child_process'
import fs from 'node:fs'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import bcrypt from 'bcryptjs'

const HERE = path.dirname(fileURLToPath(import.meta.url))
export const REPO = path.resolve(HERE, '..', '..')
export const CHROMIUM = process.env.KV_CHROMIUM || '/usr/bin/chromium'

// Why the browser tests cannot run here, or '' when they can.
export function missingPrerequisite() {
  if (!process.env.KV_TEST_MYSQL_PORT || !process.env.KV_TEST_REDIS_PORT) {
    return 'no private MariaDB/Redis: run under scripts/test-env.sh'
  }
  const exe = executablePath()
  if (!fs.existsSync(exe)) return `no built executable at ${exe}`
  if (!fs.existsSync(CHROMIUM)) return `no browser at ${CHROMIUM}: WITH_BROWSER=1 scripts/install-deps.sh`
  if (!fs.existsSync(path.join(REPO, 'web', 'dist', 'index.html'))) return 'web/dist is not built'
  return ''
}

export function executablePath() {
  return process.env.KVRSDA_EXE || path.join(REPO, 'build', 'kvrsda')
}

export function artifactsDir() {
  const dir = process.env.KV_WEB_ARTIFACTS || path.join(REPO, 'build', 'web-artifacts')
  fs.mkdirSync(dir, { recursive: true })
  return dir
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer()
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address()
      s.close(() => resolve(port))
    })
    s.on('error', reject)
  })
}

// SQL text literal (the fixture's own values only; nothing here comes from outside).
export const q = (v) => (v === null || v === undefined ? 'NULL' : typeof v === 'number' ? String(v) : `'${String(v).replace(/\\/g, '\\\\').replace(/'/g, "\\'")}'`)

export class TestServer {
  constructor() {
    this.mysqlPort = Number(process.env.KV_TEST_MYSQL_PORT)
    this.redisPort = Number(process.env.KV_TEST_REDIS_PORT)
    this.db = `kvweb_${process.pid}_${Date.now() % 100000}`
    this.name = `kvweb${process.pid}`
    this.adminPassword = 'Adm1n-web-test'
    this.proc = null
    this.log = ''
  }

  sql(text, { database = this.db, json = false } = {}) {
    const args = ['--no-defaults', '--protocol=TCP', '-h127.0.0.1', `-P${this.mysqlPort}`, '-uroot',
      '--default-character-set=utf8mb4', '--batch', '--skip-column-names']
    if (database) args.push(database)
    const out = execFileSync('mariadb', args, { input: text, encoding: 'utf8' })
    if (!json) return out
    return out.split('\n').filter((l) => l.length).map((l) => l.split('\t'))
  }

  redis(...args) {
    return execFileSync('redis-cli', ['-h', '127.0.0.1', '-p', String(this.redisPort), '--no-raw', ...args], {
      encoding: 'utf8'
    }).trim()
  }

  redisRaw(...args) {
    return execFileSync('redis-cli', ['-h', '127.0.0.1', '-p', String(this.redisPort), '--raw', ...args], {
      encoding: 'utf8'
    }).replace(/\n$/, '')
  }

  captchaAnswer(uuid) {
    return this.redisRaw('GET', `${this.name}:captcha:code:${uuid}`)
  }

  sessionKeys() {
    const out = this.redisRaw('--scan', '--pattern', `${this.name}:user:token:*`)
    return out ? out.split('\n').filter(Boolean) : []
  }

  async start() {
    this.sql(`CREATE DATABASE \`${this.db}\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;`, { database: '' })
    for (const f of ['schema.sql', 'seed.sql']) {
      const file = path.join(REPO, 'db', f)
      if (fs.existsSync(file)) this.sql(fs.readFileSync(file, 'utf8'))
    }
    const hash = bcrypt.hashSync(this.adminPassword, 10)
    this.sql(`UPDATE sys_user SET password = ${q(hash)} WHERE user_id = 1;`)

    this.port = await freePort()
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kvweb-'))
    for (const d of ['upFiles/avatar', 'upFiles/background', 'tempPic', 'temp', 'bin']) {
      fs.mkdirSync(path.join(this.dir, d), { recursive: true })
    }
    const exe = path.join(this.dir, 'kvrsda')
    try {
      fs.linkSync(executablePath(), exe)
    } catch {
      fs.copyFileSync(executablePath(), exe)
      fs.chmodSync(exe, 0o755)
    }
    // The server opens the browser at start-up; here that lands in a log.
    fs.writeFileSync(path.join(this.dir, 'bin', 'xdg-open'), `#!/bin/sh\necho "$@" >> "${this.dir}/browser.log"\n`, { mode: 0o755 })
    fs.writeFileSync(path.join(this.dir, 'application.yaml'), this.yaml(), { mode: 0o600 })

    this.proc = spawn(exe, [], {
      cwd: this.dir,
      env: { ...process.env, PATH: `${this.dir}/bin:${process.env.PATH}`, TZ: process.env.TZ || 'Asia/Shanghai' },
      stdio: ['ignore', 'pipe', 'pipe']
    })
    this.proc.stdout.on('data', (b) => (this.log += b))
    this.proc.stderr.on('data', (b) => (this.log += b))
    this.exited = new Promise((resolve) => this.proc.on('exit', (code, sig) => resolve({ code, sig })))
    await this.waitReady()
  }

  yaml() {
    return [
      'kvsoft:',
      `  name: ${this.name}`,
      '  version: 1.0.0',
      '  domain: "127.0.0.1"',
      '  ssl: false',
      '  upFilesPath: upFiles/',
      '  tempPath: temp/',
      '  tempPicPath: tempPic/',
      'server:',
      `  port: ${this.port}`,
      '  mode: release',
      'mysql:',
      '  host: 127.0.0.1',
      `  port: ${this.mysqlPort}`,
      `  database: ${this.db}`,
      '  username: root',
      '  password: ""',
      '  charset: utf8mb4',
      '  maxIdleConns: 4',
      '  maxOpenConns: 20',
      'redis:',
      '  host: 127.0.0.1',
      `  port: ${this.redisPort}`,
      '  database: 0',
      '  password: ""',
      'token:',
      '  header: Authorization',
      '  secret: browser-test-secret-0123456789',
      '  expireTime: 30',
      'user:',
      '  password:',
      '    maxRetryCount: 5',
      '    lockTime: 10',
      ''
    ].join('\n')
  }

  get origin() {
    return `http://127.0.0.1:${this.port}`
  }

  async waitReady() {
    const deadline = Date.now() + 30000
    while (Date.now() < deadline) {
      if (this.proc.exitCode !== null) throw new Error('the server ended at start-up:\n' + this.log)
      try {
        const res = await fetch(this.origin + '/api/captchaImage')
        if (res.ok) return
      } catch {
        /* not listening yet */
      }
      await new Promise((r) => setTimeout(r, 100))
    }
    throw new Error('the server did not answer within 30 s:\n' + this.log)
  }

  // Signs in over HTTP (captcha answer read from Redis) and gives the token.
  async apiLogin(username, password) {
    const cap = await (await fetch(this.origin + '/api/captchaImage')).json()
    const code = this.captchaAnswer(cap.uuid)
    const res = await (
      await fetch(this.origin + '/api/login', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ username, password, code, uuid: cap.uuid })
      })
    ).json()
    if (res.code !== 200) throw new Error('login failed: ' + JSON.stringify(res))
    return res.token
  }

  // HTTP status and body of an API call.
  async api(token, method, route, body) {
    const res = await fetch(this.origin + '/api' + route, {
      method,
      headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body)
    })
    let json = null
    try {
      json = await res.json()
    } catch {
      json = null
    }
    return { status: res.status, body: json }
  }

  async stop() {
    if (this.proc && this.proc.exitCode === null) {
      this.proc.kill('SIGTERM')
      const t = setTimeout(() => this.proc.exitCode === null && this.proc.kill('SIGKILL'), 5000)
      await this.exited
      clearTimeout(t)
    }
    try {
      this.sql(`DROP DATABASE IF EXISTS \`${this.db}\`;`, { database: '' })
    } catch {
      /* the private server may already be gone */
    }
    if (this.dir) fs.rmSync(this.dir, { recursive: true, force: true })
  }
}

// Menu rows the tests navigate by. The installation's seed provides them once it has its menu
// tree; until then the tests add the few they need.
const FIXTURE_MENUS = [
  { id: 990100, parent: 0, name: '系统管理', type: 'M', path: 'system', order: 1, icon: 'system' },
  { id: 990101, parent: 990100, name: '用户管理', type: 'C', path: 'user', component: 'system/user/index', perms: 'system:user:list', icon: 'user' },
  { id: 990110, parent: 990101, name: '用户新增', type: 'F', perms: 'system:user:add' },
  { id: 990111, parent: 990101, name: '用户修改', type: 'F', perms: 'system:user:edit' },
  { id: 990112, parent: 990101, name: '用户导出', type: 'F', perms: 'system:user:export' },
  { id: 990113, parent: 990101, name: '用户导入', type: 'F', perms: 'system:user:import' },
  { id: 990200, parent: 0, name: '基础设置', type: 'M', path: 'baseset', order: 2, icon: 'dict' },
  { id: 990201, parent: 990200, name: '民族类型', type: 'C', path: 'nation', component: 'baseset/nation/index', perms: 'baseset:nation:list' },
  { id: 990202, parent: 990200, name: '部门设置', type: 'C', path: 'department', component: 'baseset/department/index', perms: 'baseset:department:list' },
  { id: 990210, parent: 990202, name: '清除部门', type: 'F', perms: 'baseset:department:clean' },
  { id: 990102, parent: 990100, name: '系统设置', type: 'C', path: 'others', component: 'system/others/index', order: 8 },
  { id: 990103, parent: 990100, name: '档案项目名称', type: 'C', path: 'custom', component: 'system/custom/index', perms: 'system:custom:list', order: 9 }
]

export function ensureMenus(server, components) {
  const missing = components.filter(
    (c) => Number(server.sql(`SELECT COUNT(*) FROM sys_menu WHERE component = ${q(c)} AND status = '0';`).trim()) === 0
  )
  if (!missing.length) return []
  const pages = FIXTURE_MENUS.filter((m) => m.type === 'C' && missing.includes(m.component))
  const pageIds = new Set(pages.map((m) => m.id))
  const dirIds = new Set(pages.map((m) => m.parent))
  const keep = FIXTURE_MENUS.filter(
    (m) => pageIds.has(m.id) || (m.type === 'M' && dirIds.has(m.id)) || (m.type === 'F' && pageIds.has(m.parent))
  )
  const values = keep
    .map((m) => `(${m.id}, ${q(m.name)}, ${m.parent}, ${m.order || 0}, ${q(m.path || '')}, ${q(m.component || '')}, 1, 0, ${q(m.type)}, '0', ${q(m.perms || '')}, ${q(m.icon || '#')}, '0')`)
    .join(',\n')
  server.sql(`INSERT INTO sys_menu (menu_id, menu_name, parent_id, order_num, path, component, is_frame, is_cache, menu_type, visible, perms, icon, status) VALUES ${values};`)
  return missing
}

// The address of the page a component path opens, from the menu rows' paths.
export function routeOf(server, component) {
  const rows = server.sql(`SELECT menu_id, parent_id, path FROM sys_menu WHERE status = '0';`, { json: true })
  const byId = new Map(rows.map(([id, parent, p]) => [id, { parent, path: p }]))
  const [page] = server.sql(`SELECT menu_id FROM sys_menu WHERE component = ${q(component)} AND status = '0' ORDER BY menu_id LIMIT 1;`, { json: true })
  const parts = []
  let id = page[0]
  while (id && id !== '0' && byId.has(id)) {
    parts.unshift(byId.get(id).path)
    id = byId.get(id).parent
  }
  return '/' + parts.join('/')
}

// The menu ids from a page up to the top.
export function menuChain(server, component) {
  const rows = server.sql(`SELECT menu_id, parent_id FROM sys_menu;`, { json: true })
  const parentOf = new Map(rows)
  const [page] = server.sql(`SELECT menu_id FROM sys_menu WHERE component = ${q(component)} AND status = '0' ORDER BY menu_id LIMIT 1;`, { json: true })
  const chain = []
  let id = page[0]
  while (id && id !== '0') {
    chain.push(Number(id))
    id = parentOf.get(id)
  }
  return chain
}

// A workbook built by an independent writer (openpyxl); `rows` are lists of cell texts,
// null for an empty cell.
export function writeWorkbook(file, rows) {
  execFileSync('/usr/bin/python3', ['-c', `
import json, sys
from openpyxl import Workbook
wb = Workbook(); ws = wb.active
for r, row in enumerate(json.loads(sys.argv[2]), start=1):
    for c, v in enumerate(row, start=1):
        if v is not None: ws.cell(row=r, column=c, value=v)
wb.save(sys.argv[1])
`, file, JSON.stringify(rows)])
}

export function readWorkbook(file) {
  const out = execFileSync('/usr/bin/python3', ['-c', `
import json, sys
from openpyxl import load_workbook
ws = load_workbook(sys.argv[1], read_only=True).worksheets[0]
print(json.dumps([[("" if c is None else str(c)) for c in row] for row in ws.iter_rows(values_only=True)], ensure_ascii=False))
`, file], { encoding: 'utf8' })
  return JSON.parse(out)
}

// Fills a downloaded template: `records` are objects keyed by the template's column titles,
// written from row 2 on under the matching titles (openpyxl, as a user's spreadsheet would).
export function fillTemplate(template, out, records) {
  execFileSync('/usr/bin/python3', ['-c', `
import json, sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1]); ws = wb.worksheets[0]
titles = {str(c.value): c.column for c in ws[1] if c.value is not None}
for r, rec in enumerate(json.loads(sys.argv[3]), start=2):
    for title, value in rec.items():
        ws.cell(row=r, column=titles[title], value=value)
wb.save(sys.argv[2])
`, template, out, JSON.stringify(records)])
}

// ---- the browser side ----

// Requests to any address but the loopback one are aborted and listed here.
export const aborted = []

function isLoopback(href) {
  const { hostname } = new URL(href)
  return hostname === '127.0.0.1' || hostname === 'localhost'
}

// Contexts opened by newContext, each with the console errors and uncaught page errors of its
// pages that no test declared as expected.
const watched = new Set()

// A browser context for one user: Chinese locale, Shanghai time, 1440 x 900 unless `viewport`
// says otherwise; outside addresses are aborted. Every console error and uncaught page error
// of its pages is recorded; checkPageErrors() fails the test that caused one.
export async function newContext(browser, { viewport = { width: 1440, height: 900 } } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, locale: 'zh-CN', timezoneId: 'Asia/Shanghai', viewport })
  context.kvErrors = []
  context.kvExpected = []
  const record = (kind, text, where) => {
    if (context.kvExpected.some((re) => re.test(text))) return
    context.kvErrors.push(`${kind} on ${where}: ${text}`)
  }
  const watch = (page) => {
    page.on('console', (msg) => {
      if (msg.type() !== 'error') return
      const url = (msg.location() && msg.location().url) || ''
      // The browser's own line about a request to an outside address that was aborted here.
      if (url && !isLoopback(url) && /^Failed to load resource/.test(msg.text())) return
      record('console error', msg.text() + (url ? ` (${url})` : ''), page.url())
    })
    page.on('pageerror', (err) => record('uncaught page error', err.stack || String(err), page.url()))
  }
  context.on('page', watch)
  context.on('close', () => watched.delete(context))
  watched.add(context)
  await context.route('**/*', (route) => {
    const href = route.request().url()
    if (isLoopback(href)) return route.continue()
    aborted.push(href)
    return route.abort()
  })
  return context
}

// Lets the pages of `context` log errors matching `pattern` (a test that provokes one).
export function expectPageErrors(context, ...patterns) {
  context.kvExpected.push(...patterns)
}

// The unexpected errors recorded since the last call, cleared; throws when there are any. Test
// files run it after each test (`afterEach(checkPageErrors)`).
export function checkPageErrors() {
  const found = []
  for (const context of watched) {
    found.push(...context.kvErrors)
    context.kvErrors.length = 0
  }
  if (found.length) throw new Error(`the pages reported ${found.length} unexpected error(s):\n` + found.join('\n'))
}

export async function shot(page, name) {
  await page.screenshot({ path: path.join(artifactsDir(), name + '.png'), fullPage: true })
}

export const toast = (page, text) => page.locator('.el-message', { hasText: text }).first()

// The login page with a stored connection: captcha answer from Redis, then the sign-in.
export async function signIn(server, page, username, password) {
  const captcha = page.waitForResponse((r) => r.url().endsWith('/api/captchaImage') && r.request().method() === 'GET')
  await page.goto(server.origin + '/login')
  const { uuid } = await (await captcha).json()
  await fillAndSubmit(server, page, username, password, uuid)
}

export async function fillAndSubmit(server, page, username, password, uuid) {
  await page.getByPlaceholder('账号').fill(username)
  await page.getByPlaceholder('密码').fill(password)
  await page.getByPlaceholder('验证码').fill(server.captchaAnswer(uuid))
  await page.getByRole('button', { name: '登 录' }).click()
  await page.waitForURL((u) => u.pathname === '/index')
}

// Opens the page of `component` through the side menu, opening its directories on the way.
export async function openFromSidebar(server, page, component) {
  const chain = menuChain(server, component).reverse()
  const names = chain.map((id) => server.sql(`SELECT menu_name FROM sys_menu WHERE menu_id = ${id};`).trim())
  const side = page.locator('.sidebar-container')
  for (const [i, name] of names.entries()) {
    if (i < names.length - 1) {
      const sub = side.locator('.el-sub-menu', { has: page.locator('.el-sub-menu__title', { hasText: name }) }).first()
      if (!/is-opened/.test((await sub.getAttribute('class')) || '')) await sub.locator('.el-sub-menu__title').first().click()
    } else {
      await side.locator('.el-menu-item', { hasText: name }).first().click()
    }
  }
  await page.waitForURL((u) => u.pathname === routeOf(server, component))
}

export function launchChromium(chromium) {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync']
  })
}

// The connection the login page would otherwise ask for: `baseUrl` set for the server's own
// pages (not for the blank page a new tab starts on, whose storage is out of reach).
export async function rememberServer(context, server, { always = false } = {}) {
  await context.addInitScript(
    ({ origin, always }) => {
      if (location.origin !== origin) return
      if (always || !localStorage.getItem('baseUrl')) localStorage.setItem('baseUrl', origin + '/api')
    },
    { origin: server.origin, always }
  )
}

// ---- a test file's frame ----

// The guard every test starts with: skips the test where `prerequisite` (what
// missingPrerequisite() answered) names something missing; true when the test may run.
export function readyGuard(prerequisite) {
  return (t) => {
    if (prerequisite) t.skip(prerequisite)
    return !prerequisite
  }
}

// A session of its own signed in as `username`: a new context (see newContext) that knows the
// server, and its page with the tests' 15 s timeout. Answers { context, page }.
export async function signedIn(browser, server, username, password, options) {
  const context = await newContext(browser, options)
  await rememberServer(context, server)
  const page = await context.newPage()
  page.setDefaultTimeout(15000)
  await signIn(server, page, username, password)
  return { context, page }
}

// A file's `after`: the browser closed, then the server stopped (either may not have started).
export async function shutDown(browser, server) {
  if (browser) await browser.close()
  if (server) await server.stop()
}

// A user with a role of its own (role id = user id) that reaches the menus `menus` (ids) and
// nothing more.
export function addRoleUser(server, { id, name, nick, password, role, sort, menus }) {
  server.sql(`
    INSERT INTO sys_user (user_id, user_name, nick_name, password, status) VALUES (${id}, ${q(name)}, ${q(nick)}, ${q(bcrypt.hashSync(password, 10))}, '0');
    INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (${id}, ${q(role)}, ${sort}, '0');
    INSERT INTO sys_user_role (user_id, role_id) VALUES (${id}, ${id});`)
  if (menus.length) server.sql(`INSERT INTO sys_role_menu (role_id, menu_id) VALUES ${menus.map((m) => `(${id}, ${m})`).join(', ')};`)
}
