import request from '@/utils/request'

// The labour contract family: contracts with their attachments, renewal applications and their
// reviews, termination applications and their decisions. One function per route.
const BASE = '/rsda/labor'

// Contracts
export function listLabors(query) {
  return request({ url: BASE + '/list', method: 'get', params: query })
}

export function getLabors(id) {
  return request({ url: BASE + '/' + id, method: 'get' })
}

export function addLabors(data) {
  return request({ url: BASE + '/addLabors', method: 'post', data })
}

export function updateLabors(data) {
  return request({ url: BASE + '/updateLabors', method: 'put', data })
}

export function delLabors(ids) {
  return request({ url: BASE + '/' + ids, method: 'delete' })
}

// Moves contracts between "履行中" and "已到期" by their expiry dates; `config` lets the page
// ask quietly ("没有需要更新状态的合同记录" is no news to the user).
export function updateLaborsStatus(config = {}) {
  return request({ url: BASE + '/updateLaborsStatus', method: 'post', data: {}, ...config })
}

// Attachments: rows { ID, ContractId, FilePath }.
export function listAttachments(contractId) {
  return request({ url: BASE + '/attachments/' + contractId, method: 'get' })
}

export function delAttachment(id) {
  return request({ url: BASE + '/attachments/' + id, method: 'delete' })
}

// Renewals
export function listLaborsRenewal(query) {
  return request({ url: BASE + '/listLaborsRenewal', method: 'get', params: query })
}

// The contract's renewal application ({ ID, ContractId, StartDate, ... }) or null.
export function getLaborsRenewal(laborsId) {
  return request({ url: BASE + '/getLaborsRenewal', method: 'get', params: { laborsId } })
}

export function addLaborsRenewal(data) {
  return request({ url: BASE + '/addLaborsRenewal', method: 'post', data })
}

// `list`: one application per contract.
export function addBatchLaborsRenewal(list) {
  return request({ url: BASE + '/addBatchLaborsRenewal', method: 'post', data: list })
}

export function updateLaborsRenewal(data) {
  return request({ url: BASE + '/updateLaborsRenewal', method: 'put', data })
}

export function approvalLaborsRenewal(data) {
  return request({ url: BASE + '/approvalLaborsRenewal', method: 'post', data })
}

export function batchApprovalLaborsRenewal(data) {
  return request({ url: BASE + '/batchApprovalLaborsRenewal', method: 'post', data })
}

// Terminations
export function listLaborsTermination(query) {
  return request({ url: BASE + '/listLaborsTermination', method: 'get', params: query })
}

// The contract's termination application ({ ID, ContractId, Status, ... }) or null.
export function getLaborsTermination(laborsId, config = {}) {
  return request({ url: BASE + '/getLaborsTermination', method: 'get', params: { laborsId }, ...config })
}

export function addLaborsTermination(data) {
  return request({ url: BASE + '/addLaborsTermination', method: 'post', data })
}

export function updateLaborsTermination(data) {
  return request({ url: BASE + '/updateLaborsTermination', method: 'put', data })
}

export function approveLaborsTermination(data, config = {}) {
  return request({ url: BASE + '/approveLaborsTermination', method: 'post', data, ...config })
}

export function rejectLaborsTermination(data, config = {}) {
  return request({ url: BASE + '/rejectLaborsTermination', method: 'post', data, ...config })
}

// Download and upload paths (downloads: POST, form-encoded, through utils/request's download).
export const EXPORT_PATH = '/api' + BASE + '/export'
export const EXPORT_RENEWAL_PATH = '/api' + BASE + '/exportRenewal'
export const EXPORT_TERMINATION_PATH = '/api' + BASE + '/exportTermination'
export const UPLOAD_ATTACHMENT_PATH = '/api' + BASE + '/uploadAttachment'
export const IMPORT_TERMINATIONS_PATH = BASE + '/importDataTerminations'
