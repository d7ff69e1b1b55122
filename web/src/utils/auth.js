import Cookies from 'js-cookie'

const TokenKey = 'Admin-Token'

export function getToken() {
  return Cookies.get(TokenKey)
}

export function setToken(token) {
  return Cookies.set(TokenKey, token, { path: '/' })
}

export function removeToken() {
  return Cookies.remove(TokenKey, { path: '/' })
}

// The session id is the `uuid` claim of the token's payload (its second, base64url part).
export function tokenIdOf(token) {
  if (!token || typeof token !== 'string') return ''
  const part = token.split('.')[1]
  if (!part) return ''
  try {
    let b64 = part.replace(/-/g, '+').replace(/_/g, '/')
    while (b64.length % 4) b64 += '='
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))
    const claims = JSON.parse(new TextDecoder().decode(bytes))
    return typeof claims.uuid === 'string' ? claims.uuid : ''
  } catch {
    return ''
  }
}
