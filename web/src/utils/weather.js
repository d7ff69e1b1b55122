// The dashboard's weather: the public address, the place, the coordinates and the current
// weather, each from a service named by the build's settings (see weatherSettings). A step
// whose service is not set is skipped; with nothing set no request leaves the browser and the
// dashboard shows its clock greeting.
import { sign, hashes } from '@noble/ed25519'
import { sha512 } from '@noble/hashes/sha2.js'

// The ed25519 signer hashes with this (no Web Crypto: plain-http LAN pages are no secure context).
hashes.sha512 = sha512

const list = (text) =>
  String(text || '')
    .split(/[\s,]+/)
    .map((s) => s.trim())
    .filter(Boolean)

// The settings as the build gives them (Vite env, empty by default).
export function weatherSettings(env = import.meta.env || {}) {
  return {
    ipInfoUrl: String(env.VITE_WEATHER_IPINFO_URL || '').trim(),
    ipUrls: list(env.VITE_WEATHER_IP_URLS),
    geocodeUrl: String(env.VITE_WEATHER_GEOCODE_URL || '').trim(),
    forecastUrl: String(env.VITE_WEATHER_FORECAST_URL || '').trim(),
    host: String(env.VITE_WEATHER_HOST || '').trim(),
    keyId: String(env.VITE_WEATHER_KEY_ID || '').trim(),
    projectId: String(env.VITE_WEATHER_PROJECT_ID || '').trim(),
    privateKey: String(env.VITE_WEATHER_PRIVATE_KEY || '').trim()
  }
}

// ---- addresses ------------------------------------------------------------------------------

function ipv4Parts(text) {
  const m = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(text)
  if (!m) return null
  const parts = m.slice(1).map(Number)
  return parts.every((p) => p <= 255) ? parts : null
}

// 10/8, 172.16/12, 192.168/16, 127/8, 169.254/16, 100.64/10.
function privateV4([a, b]) {
  return (
    a === 10 ||
    a === 127 ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 192 && b === 168) ||
    (a === 169 && b === 254) ||
    (a === 100 && b >= 64 && b <= 127)
  )
}

// The eight 16-bit groups of an IPv6 address (an embedded IPv4 tail included), or null.
function ipv6Groups(text) {
  let t = text.replace(/^\[|\]$/g, '').replace(/%.*$/, '')
  if (!/^[0-9a-fA-F:.]+$/.test(t) || !t.includes(':')) return null
  const tail = /(\d+\.\d+\.\d+\.\d+)$/.exec(t)
  if (tail) {
    const v4 = ipv4Parts(tail[1])
    if (!v4) return null
    t = t.slice(0, -tail[1].length) + ((v4[0] << 8) | v4[1]).toString(16) + ':' + ((v4[2] << 8) | v4[3]).toString(16)
  }
  const halves = t.split('::')
  if (halves.length > 2) return null
  const groups = (s) => (s === '' ? [] : s.split(':'))
  const head = groups(halves[0])
  const rest = halves.length === 2 ? groups(halves[1]) : []
  if ([...head, ...rest].some((g) => !/^[0-9a-fA-F]{1,4}$/.test(g))) return null
  const missing = 8 - head.length - rest.length
  if (halves.length === 2 ? missing < 1 : missing !== 0) return null
  return [...head, ...Array(missing).fill('0'), ...rest].map((g) => parseInt(g, 16))
}

// Whether an address is a public one: an IPv4 or IPv6 address outside the private, loopback,
// link-local and shared ranges (IPv6 loopback, fc00::/7, fe80::/10; a mapped IPv4 address by
// its IPv4 part).
export function isPublicAddress(text) {
  const t = String(text || '').trim()
  const v4 = ipv4Parts(t)
  if (v4) return !privateV4(v4)
  const g = ipv6Groups(t)
  if (!g) return false
  if (g.every((x) => x === 0)) return false
  if (g.slice(0, 7).every((x) => x === 0) && g[7] === 1) return false
  if ((g[0] & 0xfe00) === 0xfc00) return false
  if ((g[0] & 0xffc0) === 0xfe80) return false
  if (g.slice(0, 5).every((x) => x === 0) && g[5] === 0xffff) {
    return !privateV4([g[6] >> 8, g[6] & 0xff, g[7] >> 8, g[7] & 0xff])
  }
  return true
}

// ---- requests -------------------------------------------------------------------------------

// A GET through the injected fetch, given up after `ms`; the body as JSON (or text), or null.
async function getBody(fetchFn, url, { ms, headers, text = false } = {}) {
  const ctrl = typeof AbortController !== 'undefined' ? new AbortController() : null
  const timer = ctrl ? setTimeout(() => ctrl.abort(), ms) : null
  try {
    const res = await fetchFn(url, { method: 'GET', headers, signal: ctrl ? ctrl.signal : undefined })
    if (!res || !res.ok) return null
    if (text) return String(await res.text())
    return await res.json()
  } catch {
    return null
  } finally {
    if (timer) clearTimeout(timer)
  }
}

const withQuery = (base, params) =>
  base + (base.includes('?') ? '&' : '?') + Object.entries(params).map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&')

const numberOr = (...values) => {
  for (const v of values) {
    const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v
    if (typeof n === 'number' && Number.isFinite(n)) return n
  }
  return null
}

const ADDRESS_MS = 5000

// The public address, and what the information service adds to it (city, coordinates): the
// information service first, then the plain services in order; the first public answer counts.
export async function findAddress(fetchFn, settings) {
  if (settings.ipInfoUrl) {
    const body = await getBody(fetchFn, settings.ipInfoUrl, { ms: ADDRESS_MS })
    if (body && typeof body === 'object') {
      const ip = String(body.ip ?? body.query ?? '').trim()
      if (isPublicAddress(ip)) {
        const lat = numberOr(body.latitude, body.lat)
        const lon = numberOr(body.longitude, body.lon, body.lng)
        return { ip, city: String(body.city ?? '').trim(), coords: lat !== null && lon !== null ? { lat, lon } : null }
      }
    }
  }
  for (const url of settings.ipUrls) {
    const raw = await getBody(fetchFn, url, { ms: ADDRESS_MS, text: true })
    if (raw === null) continue
    let ip = raw.trim()
    if (ip.startsWith('{')) {
      try {
        ip = String(JSON.parse(ip).ip ?? '').trim()
      } catch {
        ip = ''
      }
    }
    if (isPublicAddress(ip)) return { ip, city: '', coords: null }
  }
  return { ip: '', city: '', coords: null }
}

const CITY_WORDS = ['特别行政区', '自治区', '维吾尔', '壮族', '回族', '省', '市']

// The city as the geocoding service is asked for it.
export function cityForSearch(city) {
  let c = String(city || '')
  for (const w of CITY_WORDS) c = c.split(w).join('')
  return c.trim()
}

const usableCity = (c) => !!c && c !== '内网地址' && c !== '未知地址'

export async function geocode(fetchFn, settings, city) {
  if (!settings.geocodeUrl) return null
  const body = await getBody(fetchFn, withQuery(settings.geocodeUrl, { name: cityForSearch(city), count: 1, language: 'zh' }), {
    ms: ADDRESS_MS
  })
  const first = body && Array.isArray(body.results) ? body.results[0] : null
  if (!first) return null
  const lat = numberOr(first.latitude, first.lat)
  const lon = numberOr(first.longitude, first.lon, first.lng)
  return lat !== null && lon !== null ? { lat, lon } : null
}

// ---- the signed token -----------------------------------------------------------------------

export function base64url(bytes) {
  let bin = ''
  for (const b of bytes) bin += String.fromCharCode(b)
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')
}

const utf8 = (text) => new TextEncoder().encode(text)

// The 32-byte seed of a PKCS#8 Ed25519 key (PEM or bare base64 of its 48 bytes).
export function seedOfPkcs8(key) {
  const b64 = String(key || '')
    .replace(/-----[^-]+-----/g, '')
    .replace(/\\n/g, '')
    .replace(/\s+/g, '')
  const bin = atob(b64)
  const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0))
  if (bytes.length !== 48) throw new Error('not a PKCS#8 Ed25519 key')
  return bytes.slice(16)
}

// The bearer token of the weather service: an EdDSA JSON Web Token valid for 540 seconds.
export function weatherToken({ keyId, projectId, privateKey }, nowSeconds) {
  const header = base64url(utf8(JSON.stringify({ alg: 'EdDSA', kid: keyId })))
  const payload = base64url(utf8(JSON.stringify({ sub: projectId, iat: nowSeconds, exp: nowSeconds + 540 })))
  const signature = sign(utf8(`${header}.${payload}`), seedOfPkcs8(privateKey))
  return `${header}.${payload}.${base64url(signature)}`
}

// ---- the weather ----------------------------------------------------------------------------

// The weather service's icon codes.
export const ICON_TEXTS = {
  100: '晴', 101: '多云', 102: '少云', 103: '晴间多云', 104: '阴',
  150: '晴', 151: '多云', 152: '少云', 153: '晴间多云',
  300: '阵雨', 301: '强阵雨', 302: '雷阵雨', 303: '强雷阵雨', 304: '雷阵雨伴有冰雹', 305: '小雨',
  306: '中雨', 307: '大雨', 308: '极端降雨', 309: '毛毛雨', 310: '暴雨', 311: '大暴雨', 312: '特大暴雨',
  313: '冻雨', 314: '小到中雨', 315: '中到大雨', 316: '大到暴雨', 317: '暴雨到大暴雨', 318: '大暴雨到特大暴雨',
  350: '阵雨', 351: '强阵雨', 399: '雨',
  400: '小雪', 401: '中雪', 402: '大雪', 403: '暴雪', 404: '雨夹雪', 405: '雨雪天气', 406: '阵雨夹雪',
  407: '阵雪', 408: '小到中雪', 409: '中到大雪', 410: '大到暴雪', 456: '阵雨夹雪', 457: '阵雪', 499: '雪',
  500: '薄雾', 501: '雾', 502: '霾', 503: '扬沙', 504: '浮尘', 507: '沙尘暴', 508: '强沙尘暴', 509: '浓雾',
  510: '强浓雾', 511: '中度霾', 512: '重度霾', 513: '严重霾', 514: '大雾', 515: '特强浓雾',
  900: '热', 901: '冷', 999: '未知'
}

// The WMO weather codes of the forecast service.
export const WMO_TEXTS = {
  0: '晴', 1: '大部晴朗', 2: '多云', 3: '阴天', 45: '雾', 48: '雾凇',
  51: '小毛毛雨', 53: '毛毛雨', 55: '大毛毛雨', 56: '冻毛毛雨', 57: '强冻毛毛雨',
  61: '小雨', 63: '中雨', 65: '大雨', 66: '冻雨', 67: '强冻雨',
  71: '小雪', 73: '中雪', 75: '大雪', 77: '雪粒',
  80: '小阵雨', 81: '阵雨', 82: '强阵雨', 85: '小阵雪', 86: '强阵雪',
  95: '雷暴', 96: '雷暴伴冰雹', 99: '强雷暴伴冰雹'
}

const hasCredential = (s) => !!(s.host && s.keyId && s.projectId && s.privateKey)
const hostUrl = (host) => (/^https?:\/\//.test(host) ? host : 'https://' + host).replace(/\/+$/, '')

async function serviceWeather(fetchFn, settings, coords, nowSeconds) {
  if (!hasCredential(settings)) return null
  let token
  try {
    token = weatherToken(settings, nowSeconds)
  } catch {
    return null
  }
  const url = withQuery(hostUrl(settings.host) + '/v7/weather/now', { location: `${coords.lon},${coords.lat}`, lang: 'zh' })
  const body = await getBody(fetchFn, url, { ms: 8000, headers: { Authorization: 'Bearer ' + token } })
  if (!body || String(body.code) !== '200' || !body.now) return null
  const temp = numberOr(body.now.temp)
  if (temp === null) return null
  return { text: ICON_TEXTS[Number(body.now.icon)] || String(body.now.text || '') || '未知', temp }
}

async function forecastWeather(fetchFn, settings, coords) {
  if (!settings.forecastUrl) return null
  const url = withQuery(settings.forecastUrl, {
    latitude: coords.lat,
    longitude: coords.lon,
    current: 'temperature_2m,weather_code'
  })
  const body = await getBody(fetchFn, url, { ms: 8000 })
  const cur = body && body.current
  const temp = cur ? numberOr(cur.temperature_2m) : null
  if (temp === null) return null
  return { text: WMO_TEXTS[Number(cur.weather_code)] || '未知', temp: Math.round(temp) || 0 }
}

// The current weather ({ text, temp }) or null. `locate(ip)` asks the server's location route
// for a public address ({ city, pro, addr }).
export async function loadWeather({ fetch: fetchFn, settings, locate, now = () => Date.now() }) {
  try {
    const found = await findAddress(fetchFn, settings)
    let coords = found.coords
    if (!coords) {
      let city = found.city
      if (!usableCity(city) && isPublicAddress(found.ip) && locate) {
        const place = (await locate(found.ip).catch(() => null)) || {}
        city = [place.city, place.pro, place.addr].find((c) => usableCity(c)) || ''
      }
      if (!usableCity(city)) return null
      coords = await geocode(fetchFn, settings, city)
      if (!coords) return null
    }
    const nowSeconds = Math.floor(now() / 1000)
    return (await serviceWeather(fetchFn, settings, coords, nowSeconds)) || (await forecastWeather(fetchFn, settings, coords))
  } catch {
    return null
  }
}
