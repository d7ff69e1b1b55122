import request from '@/utils/request'

// The personnel record family: one function per route.
const BASE = '/rsda/baseinfo'

export function listBaseInfo(query) {
  return request({ url: BASE + '/list', method: 'get', params: query })
}

export function listBaseInfoNoPermission(query) {
  return request({ url: BASE + '/listBaseInfoNoPermission', method: 'get', params: query })
}

export function getDeptTree() {
  return request({ url: BASE + '/deptTree', method: 'get' })
}

export function getTree() {
  return request({ url: BASE + '/getTree', method: 'get' })
}

export function getBidAutoSet(isadd) {
  return request({ url: BASE + '/getBidAutoSet', method: 'get', params: { isadd } })
}

export function getPeapleByBid(bid) {
  return request({ url: BASE + '/getPeapleByBid', method: 'get', params: { bid } })
}

export function getBaseInfo(id) {
  return request({ url: BASE + '/' + id, method: 'get' })
}

export function addBaseInfo(data) {
  return request({ url: BASE + '/addBaseInfo', method: 'post', data })
}

export function updateBaseInfo(data) {
  return request({ url: BASE + '/updateBaseInfo', method: 'put', data })
}

// The cropped photo as the multipart field `avatarfile`; answers `imgUrl`.
export function uploadInfoAvatar(formData) {
  return request({ url: BASE + '/infoAvatar', method: 'post', data: formData })
}

export function emptyAvatar(bId) {
  return request({ url: BASE + '/emptyAvatar', method: 'put', data: { bId } })
}

export function delBaseInfo(ids) {
  return request({ url: BASE + '/' + ids, method: 'delete' })
}

export function batchUpdateGongling() {
  return request({ url: BASE + '/batchUpdateGongling', method: 'put' })
}

export function batchUpdateBaseInfo(data) {
  return request({ url: BASE + '/batchUpdateBaseInfo', method: 'put', data })
}

export function transferInfo(data) {
  return request({ url: BASE + '/transfer', method: 'post', data })
}

export function batchTransfer(transferList) {
  return request({ url: BASE + '/batchTransfer', method: 'post', data: { transferList } })
}

export function listTransferInfo(query) {
  return request({ url: BASE + '/listTransferInfo', method: 'get', params: query })
}

export function delTransferInfo(ids) {
  return request({ url: BASE + '/transfer/' + ids, method: 'delete' })
}

export function resignInfo(data) {
  return request({ url: BASE + '/resign', method: 'post', data })
}

export function batchResign(resignList) {
  return request({ url: BASE + '/batchResign', method: 'post', data: { resignList } })
}

export function listResignInfo(query) {
  return request({ url: BASE + '/listResignInfo', method: 'get', params: query })
}

export function delResignInfo(ids) {
  return request({ url: BASE + '/resign/' + ids, method: 'delete' })
}

// Counts of the active staff by one attribute ("sex", "educational", "department", "nl", ...):
// `data` is a list of { name, count, percentage }, null when nobody is counted. `config` takes
// the request options (`silent`).
export function getChartDataByType(type, config = {}) {
  return request({ url: BASE + '/getChartDataByType', method: 'get', params: { type }, ...config })
}

// Download paths (POST, form-encoded, through utils/request's download).
export const EXPORT_PATH = '/api' + BASE + '/export'
export const EXPORT_TRANSFER_PATH = '/api' + BASE + '/exportTransfer'
export const EXPORT_RESIGN_PATH = '/api' + BASE + '/exportResign'
