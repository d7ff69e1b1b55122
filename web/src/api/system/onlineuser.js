import request from '@/utils/request'

export function listOnline(query) {
  return request({ url: '/system/onlineuser/list', method: 'get', params: query })
}

// The session id comes from the list's data: it is one path segment, encoded.
export function forceLogout(tokenId) {
  return request({ url: '/system/onlineuser/' + encodeURIComponent(tokenId), method: 'delete' })
}

export function batchForceLogout(tokenIds) {
  return request({ url: '/system/onlineuser/batch', method: 'delete', data: { tokenIds } })
}
