import errorCode from './errorCode'

export const SESSION_OBJ_KEY = 'sessionObj'
export const DUPLICATE_MESSAGE = '数据正在处理，请勿重复提交'
export const GUARD_LIMIT = 5 * 1024 * 1024
export const RELOGIN_FAILURE = '无效的会话，或者会话已过期，请重新登录。'

// The reply code: the body's `code`, 200 when it is absent or 0.
export function replyCode(body) {
  const code = body && typeof body === 'object' ? Number(body.code) : 0
  return code || 200
}

export function replyMessage(code, body) {
  return errorCode[code] || (body && body.msg) || errorCode.default
}

// The duplicate-submission guard of POST and PUT: 'skip' for a body too large to compare,
// 'duplicate' for the same url and data within `interval` ms, else 'stored'.
export function checkDuplicate(storage, url, data, now, interval = 1000) {
  const current = {
    url,
    data: typeof data === 'object' && data !== null ? JSON.stringify(data) : data,
    time: now
  }
  if (JSON.stringify(current).length >= GUARD_LIMIT) return 'skip'
  let previous = null
  try {
    previous = JSON.parse(storage.getItem(SESSION_OBJ_KEY) || 'null')
  } catch {
    previous = null
  }
  if (
    previous &&
    previous.url === current.url &&
    previous.data === current.data &&
    current.time - previous.time < interval
  ) {
    return 'duplicate'
  }
  storage.setItem(SESSION_OBJ_KEY, JSON.stringify(current))
  return 'stored'
}

// The toast text of a transport failure.
export function transportMessage(error) {
  let message = (error && error.message) || String(error)
  if (message === 'Network Error') return '后端接口连接异常'
  if (message.includes('timeout')) return '系统接口请求超时'
  const m = /Request failed with status code (\d{3})/.exec(message)
  if (m) return '系统接口' + m[1] + '异常'
  return message
}

// The failure of a call whose reply or transport failure the request layer has already shown
// to the user (toast, notification or re-login box). Pages that await a call need nothing more
// than to stop; the application's error handlers keep such failures off the console.
export class ReplyError extends Error {
  constructor(message, code, reported = true) {
    super(message)
    this.name = 'ReplyError'
    this.code = code
    this.reported = reported
  }
}

export function isReported(error) {
  return !!(error && typeof error === 'object' && error.reported === true)
}
