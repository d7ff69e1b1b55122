import request from '@/utils/request'

export function getMenuRoleByUserId(roleStr) {
  return request({ url: '/common/getMenuRoleByUserId', method: 'get', params: { roleStr } })
}

export function fileExit(filename) {
  return request({ url: '/common/fileExit', method: 'get', params: { filename }, silent: true })
}

export function fileDelete(filename) {
  return request({ url: '/common/fileDelete', method: 'delete', params: { filename }, silent: true })
}

export function openHelpPdf() {
  return request({ url: '/common/openHelpPdf', method: 'get', silent: true })
}

export function getUnreadCount() {
  return request({ url: '/system/annountcementSend/getUnreadCount', method: 'get', silent: true })
}
