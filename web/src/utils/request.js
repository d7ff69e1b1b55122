import axios from 'axios'
import { ElMessage, ElMessageBox, ElNotification, ElLoading } from 'element-plus'
import { saveAs } from 'file-saver'
import { getToken } from './auth'
import { readBaseUrl, resolveRequestUrl } from './server'
import { tansParams } from './params'
import errorCode from './errorCode'
import {
  checkDuplicate,
  replyCode,
  replyMessage,
  transportMessage,
  DUPLICATE_MESSAGE,
  RELOGIN_FAILURE,
  ReplyError
} from './replyRules'

// Whether a re-login box is open; several calls failing together open only one.
export const isRelogin = { show: false }

// What "重新登录" does; the user store installs the real action (clear store and cookie, load
// /login) so that this module does not depend on the store.
let reloginAction = () => {
  location.href = '/login'
}
export function setReloginAction(fn) {
  reloginAction = fn
}

axios.defaults.headers['Content-Type'] = 'application/json;charset=utf-8'

const service = axios.create({ timeout: 10000 })

// Per-call options read here: isToken false (no bearer header), repeatSubmit false (no
// duplicate guard), interval (guard window in ms), noRelogin (no re-login box on 401), silent
// (no toast; a 401 still opens the re-login box unless noRelogin).
service.interceptors.request.use((config) => {
  if (!config.baseURL && config.url && !/^http/.test(config.url)) {
    config.url = resolveRequestUrl(config.url, readBaseUrl())
  }
  // A multipart body must not go out under the JSON default: axios would turn the FormData into
  // JSON text. Without the header the browser writes the multipart type with its boundary.
  if (typeof FormData !== 'undefined' && config.data instanceof FormData) {
    config.headers.delete('Content-Type')
  }
  const token = getToken()
  if (token && config.isToken !== false) {
    config.headers['Authorization'] = 'Bearer ' + token
  }
  // Parameters are written into the URL here (for every method, so that the duplicate guard
  // below compares the whole address).
  if (config.params) {
    const query = tansParams(config.params)
    if (query) config.url += (config.url.includes('?') ? '&' : '?') + query
    config.params = {}
  }
  const method = (config.method || '').toLowerCase()
  if (config.repeatSubmit !== false && (method === 'post' || method === 'put')) {
    const verdict = checkDuplicate(
      sessionStorage,
      config.url,
      config.data,
      Date.now(),
      config.interval || 1000
    )
    if (verdict === 'duplicate') {
      return Promise.reject(new Error(DUPLICATE_MESSAGE))
    }
  }
  return config
})

function openReloginBox() {
  isRelogin.show = true
  ElMessageBox.confirm('登录状态已过期，您可以继续留在该页面，或者重新登录', '系统提示', {
    confirmButtonText: '重新登录',
    cancelButtonText: '取消',
    type: 'warning'
  })
    .then(() => {
      isRelogin.show = false
      reloginAction()
    })
    .catch(() => {
      isRelogin.show = false
    })
}

service.interceptors.response.use(
  (res) => {
    const responseType = res.config && res.config.responseType
    if (responseType === 'blob' || responseType === 'arraybuffer') return res.data
    const code = replyCode(res.data)
    const msg = replyMessage(code, res.data)
    const silent = res.config && res.config.silent
    if (code === 401) {
      const relogin = !(res.config && res.config.noRelogin)
      if (!isRelogin.show && relogin) openReloginBox()
      return Promise.reject(new ReplyError(RELOGIN_FAILURE, 401, relogin))
    }
    if (code === 500) {
      if (!silent) ElMessage({ message: msg, type: 'error' })
      return Promise.reject(new ReplyError(msg, code, !silent))
    }
    if (code === 601) {
      if (!silent) ElMessage({ message: msg, type: 'warning' })
      return Promise.reject(new ReplyError(msg, code, !silent))
    }
    if (code !== 200) {
      if (!silent) ElNotification.error({ title: msg })
      return Promise.reject(new ReplyError(msg, code, !silent))
    }
    return Promise.resolve(res.data)
  },
  (error) => {
    const shown = !(error && error.config && error.config.silent)
    if (shown) ElMessage({ message: transportMessage(error), type: 'error', duration: 5 * 1000 })
    if (error && typeof error === 'object') error.reported = shown
    return Promise.reject(error)
  }
)

// Shared download of exports, templates and stored files. Exports POST the form-encoded
// parameters; `{ method: 'get' }` sends them in the address instead (`/common/download`). A file
// reply is saved under `filename`, the envelope's message shown otherwise. Resolves true when a
// file was saved.
let downloadLoading
export function download(url, params, filename, config = {}) {
  const { method = 'post', ...options } = config
  downloadLoading = ElLoading.service({
    text: '正在下载数据，请稍候',
    background: 'rgba(0, 0, 0, 0.7)'
  })
  const sent =
    String(method).toLowerCase() === 'get'
      ? service.get(url, { params, responseType: 'blob', ...options })
      : service.post(url, params, {
          transformRequest: [(p) => tansParams(p)],
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
          responseType: 'blob',
          ...options
        })
  return sent
    .then(async (data) => {
      if (isBlobFile(data)) {
        saveAs(new Blob([data]), filename)
        setTimeout(() => {
          ElMessage.success('文件下载已启动，请稍后在文件保存记录中查看')
        }, 1000)
        return true
      }
      const text = await data.text()
      let body = {}
      try {
        body = JSON.parse(text)
      } catch {
        body = {}
      }
      const code = replyCode(body)
      ElMessage.error(errorCode[code] || body.msg || errorCode.default)
      return false
    })
    .catch(() => {
      ElMessage.error('下载文件出现错误，请联系管理员！')
      return false
    })
    .finally(() => downloadLoading.close())
}

// A reply whose content type is JSON is the envelope of a refusal, not the file.
export function isBlobFile(data) {
  return !data || !String(data.type || '').toLowerCase().startsWith('application/json')
}

export default service
