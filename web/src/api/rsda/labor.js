import request from '@/utils/request'
import { recordKindApi } from './recordKind'

// The labour contract family: contracts with their attachments, renewal applications and their
// reviews, termination applications and their decisions.
const BASE = '/rsda/labor'

// Contracts: the seven routes of the kind, the status refresh and the attachments (rows
// { ID, ContractId, FilePath }).
export const laborApi = recordKindApi('labor', (base) => ({
  // Moves contracts between "履行中" and "已到期" by their expiry dates; `config` lets the page
  // ask quietly ("没有需要更新状态的合同记录" is no news to the user).
  updateLaborsStatus: (config = {}) => request({ url: base + '/updateLaborsStatus', method: 'post', data: {}, ...config }),
  uploadAttachmentPath: '/api' + base + '/uploadAttachment',
  attachments: (contractId) => request({ url: base + '/attachments/' + contractId, method: 'get' }),
  deleteAttachment: (id) => request({ url: base + '/attachments/' + id, method: 'delete' })
}))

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

// Download and import paths (downloads: POST, form-encoded, through utils/request's download).
export const EXPORT_RENEWAL_PATH = '/api' + BASE + '/exportRenewal'
export const EXPORT_TERMINATION_PATH = '/api' + BASE + '/exportTermination'
export const IMPORT_TERMINATIONS_PATH = BASE + '/importDataTerminations'
