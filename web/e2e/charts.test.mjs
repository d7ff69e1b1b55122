// The charts page and the two log pages in Chromium against the real server: the chart
// descriptions (aria-label) of an empty and of a filled staff list, the login log's sorting,
// unlocking and export, and the operation log's delete and clean.
import { test, before, after, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import { chromium } from 'playwright-core'
import {
  TestServer, missingPrerequisite, q, newContext, checkPageErrors, aborted, shot, toast, signIn,
  openFromSidebar, launchChromium, rememberServer
} from './support.mjs'

const prerequisite = missingPrerequisite()
const CHARTS = 'chart/index'
let server
let browser
let admin

function ready(t) {
  if (prerequisite) t.skip(prerequisite)
  return !prerequisite
}
const one = (sql) => server.sql(sql).trim()

before(async () => {
  if (prerequisite) return
  server = new TestServer()
  await server.start()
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

const chartReply = (page, type) =>
  page.waitForResponse((r) => r.url().includes('/getChartDataByType?type=' + type))

// The description the chart library writes on a chart's container once it has drawn.
async function ariaOf(page, selector, contains) {
  const handle = await page.waitForFunction(
    ({ selector, contains }) => {
      const e = document.querySelector(selector)
      const holder = e && (e.hasAttribute('aria-label') ? e : e.querySelector('[aria-label]'))
      const label = holder ? holder.getAttribute('aria-label') : ''
      return label.includes(contains) ? label : false
    },
    { selector, contains }
  )
  return handle.jsonValue()
}

test('charts page: an empty staff list draws one "暂无数据" slice, then the counts and shares by sex', async (t) => {
  if (!ready(t)) return
  const { page } = admin
  assert.equal(one('SELECT COUNT(*) FROM baseinfo;'), '0')
  const drawn = chartReply(page, 'sex')
  await openFromSidebar(server, page, CHARTS)
  assert.equal((await (await drawn).json()).data, null)
  for (const chart of ['.chart-count', '.chart-share']) {
    const label = await ariaOf(page, chart, '暂无数据')
    assert.match(label, /暂无数据/)
  }
  await shot(page, 'charts-empty')

  const people = [['8101', '甲', '男'], ['8102', '乙', '男'], ['8103', '丙', '男'], ['8104', '丁', '女'], ['8105', '戊', '女']]
  server.sql(`INSERT INTO baseinfo (bid, name, sex) VALUES ${people.map((p) => `(${p.map(q).join(', ')})`).join(', ')};`)
  const again = chartReply(page, 'sex')
  await page.reload()
  await again
  const counts = await ariaOf(page, '.chart-count', '男')
  assert.match(counts, /男[^女]*3/)
  assert.match(counts, /女[^男]*2/)
  assert.doesNotMatch(counts, /暂无数据/)
  const shares = await ariaOf(page, '.chart-share', '男')
  assert.match(shares, /男[^女]*60/)
  assert.match(shares, /女[^男]*40/)
  await shot(page, 'charts-sex')
  assert.deepEqual(aborted, [])
})
