import request from '@/utils/request'

const BASE = '/system/logininfor'

export function listLogininfor(query) {
  return request({ url: BASE + '/list', method: 'get', params: query })
}

export function delLogininfor(infoIds) {
  return request({ url: BASE + '/' + infoIds, method: 'delete' })
}

export function cleanLogininfor() {
  return request({ url: BASE + '/clean', method: 'delete' })
}

export function cleanHistoryLogininfor(days) {
  return request({ url: BASE + '/cleanHistory', method: 'delete', params: { days } })
}

// The user name is a path segment: a "/", "?" or "%" in it must not change the address.
export function unlockLogininfor(userName) {
  return request({ url: BASE + '/unlock/' + encodeURIComponent(userName), method: 'get' })
}

export const EXPORT_PATH = '/api' + BASE + '/export'
