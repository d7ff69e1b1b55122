import request from '@/utils/request'

export function listCustom(tName) {
  return request({ url: '/system/custom/list', method: 'get', params: { tName } })
}

export function listCustomNoPermission(tName) {
  return request({ url: '/system/custom/listCustomNoPermission', method: 'get', params: { tName } })
}

export function getCustom(id) {
  return request({ url: '/system/custom/' + id, method: 'get' })
}

export function updateCustom(data) {
  return request({ url: '/system/custom', method: 'put', data })
}

export function restoreCustomField(id) {
  return request({ url: '/system/custom/resotreCustomField', method: 'put', data: { id } })
}

export function updateFieldIndex(data) {
  return request({ url: '/system/custom/updateFieldIndex', method: 'put', data })
}
