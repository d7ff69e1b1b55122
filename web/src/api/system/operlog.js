import request from '@/utils/request'

const BASE = '/system/operlog'

export function listOperlog(query, config = {}) {
  return request({ url: BASE + '/list', method: 'get', params: query, ...config })
}

export function delOperlog(operIds) {
  return request({ url: BASE + '/' + operIds, method: 'delete' })
}

export function cleanOperlog() {
  return request({ url: BASE + '/clean', method: 'delete' })
}

export function cleanHistoryOperlog(days) {
  return request({ url: BASE + '/cleanHistory', method: 'delete', params: { days } })
}

export const EXPORT_PATH = '/api' + BASE + '/export'
