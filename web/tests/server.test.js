import { describe, it, expect } from 'vitest'
import {
  normalizeServerAddress,
  connectionTestUrl,
  baseUrlToStore,
  addressFromBaseUrl,
  resolveRequestUrl,
  hasUsableBaseUrl,
  connectToPageOrigin
} from '@/utils/server'

const page8080 = { hostname: 'pc1', port: '8080' }
const page80 = { hostname: 'pc1', port: '' }

describe('request base address', () => {
  it.each([
    ['list call under a base ending in /api', '/baseset/nation/list', 'http://10.0.0.5:8080/api', 'http://10.0.0.5:8080/api/baseset/nation/list'],
    ['export path keeps one /api', '/api/baseset/nation/export', 'http://10.0.0.5:8080/api', 'http://10.0.0.5:8080/api/baseset/nation/export'],
    ['one trailing slash of the base is dropped', '/api/system/user/export', 'http://10.0.0.5:8080/api/', 'http://10.0.0.5:8080/api/system/user/export'],
    ['a base without /api keeps the path whole', '/api/x', 'http://h:1', 'http://h:1/api/x'],
    ['a full address passes unchanged', 'http://other:9/api/captchaImage', 'http://10.0.0.5:8080/api', 'http://other:9/api/captchaImage'],
    ['without a base the path stays on the page origin', '/getInfo', '', '/getInfo']
  ])('%s', (_, path, base, expected) => {
    expect(resolveRequestUrl(path, base)).toBe(expected)
  })
})

describe('connection dialog address rules', () => {
  it.each([
    ['bare IPv4 takes the page port', '10.0.0.5', page8080, 'http://10.0.0.5:8080/api'],
    ['local name is the page host, own port kept', 'localhost:9000', page8080, 'http://pc1:9000/api'],
    ['bare local name takes page host and port', '127.0.0.1', page8080, 'http://pc1:8080/api'],
    ['bracketed IPv6 loopback with port', '[::1]:7000', page8080, 'http://pc1:7000/api'],
    ['bare IPv6 loopback', '::1', page8080, 'http://pc1:8080/api'],
    ['https scheme kept, /api and slash removed', 'https://srv.example:8443/api/', page8080, 'https://srv.example:8443/api'],
    ['a domain without port gets none', 'hr.example.com', page8080, 'http://hr.example.com/api'],
    ['IPv4 on a page without port gets none', '10.0.0.5', page80, 'http://10.0.0.5/api'],
    ['surrounding blanks ignored', '  10.0.0.6:81  ', page8080, 'http://10.0.0.6:81/api']
  ])('%s', (_, typed, page, stored) => {
    expect(baseUrlToStore(typed, page)).toBe(stored)
  })

  it('tests the captcha route of the normalised address', () => {
    expect(connectionTestUrl('http://10.0.0.5:8080/api', page8080)).toBe('http://10.0.0.5:8080/api/captchaImage')
    expect(connectionTestUrl('https://a.b', page8080)).toBe('https://a.b/api/captchaImage')
    expect(normalizeServerAddress('localhost', page8080)).toMatchObject({ scheme: 'http', host: 'pc1', port: '8080' })
  })

  it.each([
    ['scheme and /api removed', 'http://10.0.0.5:8080/api', '10.0.0.5:8080'],
    ['port 3000 removed', 'http://10.0.0.5:3000/api', '10.0.0.5'],
    ['local name shown as the page host', 'http://localhost:8080/api', 'pc1:8080'],
    ['nothing stored', '', '']
  ])('prefill: %s', (_, stored, shown) => {
    expect(addressFromBaseUrl(stored, page8080)).toBe(shown)
  })

  it('only http and https bases count as a connection', () => {
    expect(hasUsableBaseUrl('http://a/api')).toBe(true)
    expect(hasUsableBaseUrl('https://a/api')).toBe(true)
    expect(hasUsableBaseUrl('a/api')).toBe(false)
    expect(hasUsableBaseUrl(null)).toBe(false)
  })
})

describe('a first visit connects to the server that served the page', () => {
  const run = async (origin, ask) => {
    const stored = []
    const asked = []
    const reply = await connectToPageOrigin(origin, {
      ask: async (url) => (asked.push(url), ask(url)),
      store: (v) => stored.push(v)
    })
    return { reply, stored, asked }
  }
  it.each([
    ['answers the test', 'http://10.1.2.3:8080', async () => ({ code: 200, msg: '成功', uuid: 'u' }), true],
    ['answers something else', 'http://10.1.2.3:8080', async () => ({ code: 500, msg: '失败' }), false],
    ['answers nothing', 'http://10.1.2.3:8080', async () => { throw new Error('Network Error') }, false],
    ['empty body', 'http://10.1.2.3:8080', async () => '', false]
  ])('the origin %s', async (_, origin, ask, ok) => {
    const { reply, stored, asked } = await run(origin, ask)
    expect(asked).toEqual(['http://10.1.2.3:8080/api/captchaImage'])
    expect(stored).toEqual(ok ? ['http://10.1.2.3:8080/api'] : [])
    expect(reply === null).toBe(!ok)
    if (ok) expect(reply.uuid).toBe('u')
  })
  it('asks nothing for a page without an http origin', async () => {
    const { reply, asked } = await run('file://', async () => ({ msg: '成功' }))
    expect(reply).toBeNull()
    expect(asked).toEqual([])
  })
})
