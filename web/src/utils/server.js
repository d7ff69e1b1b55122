// Where the server is: the connection dialog's address rules and the request layer's base
// address. Pure functions of their inputs; `page` is { hostname, port } of the page itself.

export const BASE_URL_KEY = 'baseUrl'

const LOCAL_NAMES = ['localhost', '127.0.0.1', '::1', '[::1]']
const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/

export function isLocalName(host) {
  return LOCAL_NAMES.includes(String(host).toLowerCase())
}

function splitHostPort(rest) {
  if (rest.startsWith('[')) {
    const end = rest.indexOf(']')
    if (end > 0) {
      const after = rest.slice(end + 1)
      return { host: rest.slice(0, end + 1), port: after.startsWith(':') ? after.slice(1) : '' }
    }
  }
  const colons = rest.split(':').length - 1
  if (colons === 1) {
    const i = rest.indexOf(':')
    return { host: rest.slice(0, i), port: rest.slice(i + 1) }
  }
  // No colon, or a bare IPv6 address such as ::1, which has no room for a port.
  return { host: rest, port: '' }
}

// Scheme, host and port of a typed server address, completed from the page's own location.
export function normalizeServerAddress(text, page) {
  let rest = String(text ?? '').trim()
  const scheme = /^https:\/\//i.test(rest) ? 'https' : 'http'
  rest = rest.replace(/^https?:\/\//i, '')
  if (rest.endsWith('/')) rest = rest.slice(0, -1)
  if (rest.toLowerCase().endsWith('/api')) rest = rest.slice(0, -4)
  let { host, port } = splitHostPort(rest)
  const local = isLocalName(host)
  if (!port && (IPV4.test(host) || local)) port = page.port || ''
  if (local) host = page.hostname
  const origin = `${scheme}://${host}${port ? ':' + port : ''}`
  return { scheme, host, port, origin }
}

// The address the connection test asks.
export function connectionTestUrl(text, page) {
  return normalizeServerAddress(text, page).origin + '/api/captchaImage'
}

// The value the connection dialog stores under `baseUrl`.
export function baseUrlToStore(text, page) {
  let t = String(text ?? '').trim()
  if (!/^https?:\/\//i.test(t)) t = 'http://' + t
  return normalizeServerAddress(t, page).origin + '/api'
}

// The text the connection dialog starts with, read back from a stored `baseUrl`.
export function addressFromBaseUrl(baseUrl, page) {
  if (!baseUrl) return ''
  let rest = String(baseUrl).replace(/^https?:\/\//i, '')
  if (rest.endsWith('/')) rest = rest.slice(0, -1)
  if (rest.toLowerCase().endsWith('/api')) rest = rest.slice(0, -4)
  let { host, port } = splitHostPort(rest)
  if (port === '3000') port = ''
  if (isLocalName(host)) host = page.hostname
  return host + (port ? ':' + port : '')
}

export function hasUsableBaseUrl(baseUrl) {
  return typeof baseUrl === 'string' && /^https?:\/\//.test(baseUrl)
}

// The address a request for `path` goes to; a full address passes unchanged, and without a
// base the path stays relative to the page's own origin.
export function resolveRequestUrl(path, baseUrl) {
  if (/^http/.test(path)) return path
  let base = baseUrl || ''
  if (!base) return path
  if (base.endsWith('/')) base = base.slice(0, -1)
  if (base.endsWith('/api') && path.startsWith('/api/')) path = path.slice(4)
  return base + path
}

export function readBaseUrl() {
  try {
    return localStorage.getItem(BASE_URL_KEY) || ''
  } catch {
    return ''
  }
}

// Stored paths ("/upFiles/...") are shown under the server's /api prefix.
export function fileUrl(path) {
  if (!path) return ''
  if (/^(https?:|data:|blob:)/.test(path)) return path
  return readBaseUrl() + path
}

// The server address of a first visit: the origin that served the page, when it answers the
// connection test. `ask(url)` returns the reply's body (a failure throws); `store(baseUrl)`
// keeps the address. Answers the test's body (its captcha serves as the first one) or null.
export async function connectToPageOrigin(origin, { ask, store }) {
  if (!/^https?:\/\//.test(String(origin || ''))) return null
  try {
    const body = await ask(origin + '/api/captchaImage')
    if (!body || body.msg !== '成功') return null
    store(origin + '/api')
    return body
  } catch {
    return null
  }
}
