// Cold first load of the browser application in Debian's Chromium against the real server:
// /login in a fresh browser context (empty cache, the browser's usual Accept-Encoding), then
// a reload of it, then the sign-in and the home page. Per executable: bytes transferred (cold
// and on the reload), time to the login form,
// time from the sign-in click to the home card, and the main script's size and encoding.
// Not a test: nothing here passes or fails. Run through bench/first_load.sh.
import { createRequire } from 'node:module'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..')
const webRequire = createRequire(path.join(REPO, 'web', 'package.json'))
const { chromium } = webRequire('playwright-core')
const support = await import(path.join(REPO, 'web', 'e2e', 'support.mjs'))
const { TestServer, rememberServer, launchChromium, missingPrerequisite } = support

const runs = Number(process.env.RUNS || 5)
const targets = process.argv.slice(2).map((arg) => {
  const i = arg.indexOf('=')
  return i > 0 ? { label: arg.slice(0, i), exe: path.resolve(arg.slice(i + 1)) } : { label: arg, exe: path.resolve(arg) }
})
if (!targets.length) targets.push({ label: 'this build', exe: path.join(REPO, 'build', 'kvrsda') })

// Marks taken inside the page: when the login form and the home card first appear, and when
// the sign-in button was clicked (performance.now(), from the start of the document's load).
function marks() {
  const m = (window.__kvMarks = {})
  const check = () => {
    if (!m.form && document.querySelector('.login-form .login-code-img')) m.form = performance.now()
    if (m.click && !m.home && document.querySelector('.index-wrapper, .index-background')) m.home = performance.now()
  }
  new MutationObserver(check).observe(document, { childList: true, subtree: true, attributes: true })
  document.addEventListener('click', (e) => {
    if (!m.click && e.target.closest && e.target.closest('.login-form button')) m.click = performance.now()
  }, true)
}

const bytesSince = (from, to) =>
  performance
    .getEntriesByType('navigation')
    .concat(performance.getEntriesByType('resource'))
    .filter((e) => e.startTime >= from && e.startTime <= to)
    .reduce((sum, e) => sum + (e.transferSize || 0), 0)

// The test contexts route every request (to keep outside addresses away), and a routed context
// has no HTTP cache; the reload is measured as a browser with its cache meets it. With the
// build's weather settings empty the page asks no outside address.
async function cachedContext(browser) {
  return browser.newContext({ locale: 'zh-CN', timezoneId: 'Asia/Shanghai', viewport: { width: 1440, height: 900 } })
}

async function once(browser, server) {
  const context = await cachedContext(browser)
  await rememberServer(context, server)
  await context.addInitScript(marks)
  const page = await context.newPage()
  let main = null
  page.on('response', async (r) => {
    if (/\/static\/js\/index-[^/]+\.js$/.test(new URL(r.url()).pathname)) main = r
  })
  const captcha = page.waitForResponse((r) => r.url().endsWith('/api/captchaImage'))
  await page.goto(server.origin + '/login')
  const { uuid } = await (await captcha).json()
  await page.waitForFunction(() => window.__kvMarks.form)
  const form = await page.evaluate(() => window.__kvMarks.form)
  const loginBytes = await page.evaluate(`(${bytesSince})(0, ${form})`)
  const mainHeaders = await main.allHeaders()
  const mainSize = (await main.body()).length

  // A reload of the same page: what the browser's cache leaves to transfer.
  const captchaAgain = page.waitForResponse((r) => r.url().endsWith('/api/captchaImage'))
  await page.reload()
  const { uuid: reloadUuid } = await (await captchaAgain).json()
  await page.waitForFunction(() => window.__kvMarks && window.__kvMarks.form)
  const reloadForm = await page.evaluate(() => window.__kvMarks.form)
  const reloadBytes = await page.evaluate(`(${bytesSince})(0, ${reloadForm})`)

  await page.getByPlaceholder('账号').fill('admin')
  await page.getByPlaceholder('密码').fill(server.adminPassword)
  await page.getByPlaceholder('验证码').fill(server.captchaAnswer(reloadUuid || uuid))
  await page.getByRole('button', { name: '登 录' }).click()
  await page.waitForFunction(() => window.__kvMarks.home, null, { timeout: 30000 })
  const { click, home } = await page.evaluate(() => window.__kvMarks)
  const homeBytes = await page.evaluate(`(${bytesSince})(${click}, ${home})`)
  // Sign out on the server so that the next run starts as a new browser would.
  await context.close()
  return {
    form, loginBytes, reloadForm, reloadBytes, home: home - click, homeBytes, mainSize,
    mainEncoding: mainHeaders['content-encoding'] || 'none'
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const kb = (n) => (n / 1024).toFixed(0) + ' KB'
const ms = (n) => n.toFixed(0) + ' ms'

const reason = missingPrerequisite()
if (reason && !/no built executable/.test(reason)) {
  console.error(reason)
  process.exit(1)
}
const browser = await launchChromium(chromium)
console.log(`cold first load, median of ${runs} runs each (fresh browser context per run)`)
console.log('build'.padEnd(12), 'main script'.padEnd(22), 'login bytes'.padEnd(12), 'to the form'.padEnd(12),
  'reload bytes'.padEnd(13), 'reload form'.padEnd(12), 'home bytes'.padEnd(12), 'click to home card')
try {
  for (const t of targets) {
    process.env.KVRSDA_EXE = t.exe
    const server = new TestServer()
    await server.start()
    try {
      await once(browser, server) // warms the server (database pages, first captcha picture)
      const results = []
      for (let i = 0; i < runs; i++) results.push(await once(browser, server))
      const r0 = results[0]
      console.log(
        t.label.padEnd(12),
        `${kb(r0.mainSize)} (${r0.mainEncoding})`.padEnd(22),
        kb(median(results.map((r) => r.loginBytes))).padEnd(12),
        ms(median(results.map((r) => r.form))).padEnd(12),
        kb(median(results.map((r) => r.reloadBytes))).padEnd(13),
        ms(median(results.map((r) => r.reloadForm))).padEnd(12),
        kb(median(results.map((r) => r.homeBytes))).padEnd(12),
        ms(median(results.map((r) => r.home)))
      )
    } finally {
      await server.stop()
    }
  }
} finally {
  await browser.close()
}
