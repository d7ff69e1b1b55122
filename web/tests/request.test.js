import { describe, it, expect, vi, beforeEach } from 'vitest'
import { AxiosError } from 'axios'

const ui = vi.hoisted(() => {
  const message = vi.fn()
  message.success = vi.fn()
  message.error = vi.fn()
  message.warning = vi.fn()
  return {
    message,
    confirm: vi.fn(),
    notifyError: vi.fn(),
    loadingClose: vi.fn(),
    saveAs: vi.fn()
  }
})

vi.mock('element-plus', () => ({
  ElMessage: ui.message,
  ElMessageBox: { confirm: ui.confirm },
  ElNotification: { error: ui.notifyError },
  ElLoading: { service: () => ({ close: ui.loadingClose }) }
}))
vi.mock('file-saver', () => ({ saveAs: ui.saveAs }))

import service, { download, isRelogin, setReloginAction } from '@/utils/request'
import { setToken, removeToken } from '@/utils/auth'
import { login } from '@/api/login'
import { uploadAvatar } from '@/api/system/user'
import { uploadBackground } from '@/api/system/setting'

function pictureForm(field) {
  const form = new FormData()
  form.append(field, new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: 'image/png' }), 'avatar.png')
  return form
}

let calls = []
let reply = () => ({ code: 200, msg: '成功' })

function respond(config, data) {
  return { data, status: 200, statusText: 'OK', headers: {}, config, request: {} }
}

beforeEach(() => {
  calls = []
  reply = () => ({ code: 200, msg: '成功' })
  service.defaults.adapter = async (config) => {
    calls.push(config)
    const r = await reply(config)
    if (r instanceof Error) throw r
    return respond(config, r)
  }
  vi.clearAllMocks()
  ui.confirm.mockImplementation(() => new Promise(() => {}))
  isRelogin.show = false
  localStorage.setItem('baseUrl', 'http://10.0.0.5:8080/api')
  sessionStorage.clear()
  removeToken()
})

describe('request conventions', () => {
  it('sends the bearer token except where a call opts out, and resolves paths against baseUrl', async () => {
    setToken('tok.en')
    await service({ url: '/system/user/list', method: 'get' })
    await login('admin', 'pw', '1234', 'u-1')
    expect(calls[0].url).toBe('http://10.0.0.5:8080/api/system/user/list')
    expect(calls[0].headers.Authorization).toBe('Bearer tok.en')
    expect(calls[1].url).toBe('http://10.0.0.5:8080/api/login')
    expect(calls[1].headers.Authorization).toBeUndefined()
  })

  it('writes GET parameters into the address', async () => {
    await service({ url: '/baseset/nation/list', method: 'get', params: { pageNum: 1, nation: '汉', x: '' } })
    expect(calls[0].url).toBe('http://10.0.0.5:8080/api/baseset/nation/list?pageNum=1&nation=%E6%B1%89')
  })

  it('sends JSON bodies as application/json;charset=utf-8', async () => {
    await service({ url: '/system/user', method: 'post', data: { a: 1 } })
    expect(String(calls[0].headers['Content-Type'])).toBe('application/json;charset=utf-8')
  })

  it.each([
    ['the own avatar', () => uploadAvatar(pictureForm('avatarfile'))],
    ['the background picture', () => uploadBackground(pictureForm('file'))]
  ])('uploads %s as multipart, not as JSON text', async (_, send) => {
    await send()
    expect(calls[0].data).toBeInstanceOf(FormData)
    expect(String(calls[0].headers['Content-Type'] || '')).not.toMatch(/json/)
  })
})

describe('duplicate-submission guard', () => {
  it('stops the second identical POST within one second with a 5-second error toast', async () => {
    const now = vi.spyOn(Date, 'now').mockReturnValue(1_000_000)
    await service({ url: '/system/user', method: 'post', data: { userName: 'a' } })
    now.mockReturnValue(1_000_500)
    await expect(service({ url: '/system/user', method: 'post', data: { userName: 'a' } })).rejects.toThrow(
      '数据正在处理，请勿重复提交'
    )
    expect(calls).toHaveLength(1)
    expect(ui.message).toHaveBeenCalledWith({ message: '数据正在处理，请勿重复提交', type: 'error', duration: 5000 })
  })

  it.each([
    ['after the interval', { url: '/system/user', data: { userName: 'a' } }, 1_001_000],
    ['with other data', { url: '/system/user', data: { userName: 'b' } }, 1_000_100],
    ['to another address', { url: '/system/role', data: { userName: 'a' } }, 1_000_100]
  ])('lets a second POST through %s', async (_, second, at) => {
    const now = vi.spyOn(Date, 'now').mockReturnValue(1_000_000)
    await service({ url: '/system/user', method: 'post', data: { userName: 'a' } })
    now.mockReturnValue(at)
    await service({ ...second, method: 'post' })
    expect(calls).toHaveLength(2)
  })

  it('exempts the login and bodies of 5 MB or more', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(5)
    await login('admin', 'pw', '1', 'u')
    await login('admin', 'pw', '1', 'u')
    const big = { blob: 'x'.repeat(5 * 1024 * 1024) }
    await service({ url: '/system/user', method: 'put', data: big })
    await service({ url: '/system/user', method: 'put', data: big })
    expect(calls).toHaveLength(4)
  })
})

describe('reply handling', () => {
  it('treats an absent or zero code as success and resolves the whole body', async () => {
    reply = () => ({ rows: [1], total: 1 })
    await expect(service({ url: '/x', method: 'get' })).resolves.toEqual({ rows: [1], total: 1 })
    reply = () => ({ code: 0, data: true })
    await expect(service({ url: '/x', method: 'get' })).resolves.toEqual({ code: 0, data: true })
  })

  it('opens one re-login box when several calls fail with 401 together', async () => {
    reply = () => ({ code: 401, msg: '未登录' })
    const results = await Promise.allSettled([
      service({ url: '/a', method: 'get' }),
      service({ url: '/b', method: 'get' }),
      service({ url: '/c', method: 'get' })
    ])
    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected', 'rejected'])
    expect(results[0].reason.message).toBe('无效的会话，或者会话已过期，请重新登录。')
    expect(ui.confirm).toHaveBeenCalledTimes(1)
    expect(ui.confirm).toHaveBeenCalledWith(
      '登录状态已过期，您可以继续留在该页面，或者重新登录',
      '系统提示',
      expect.objectContaining({ confirmButtonText: '重新登录', cancelButtonText: '取消' })
    )
  })

  it('"重新登录" runs the re-login action; after "取消" a later 401 asks again', async () => {
    const action = vi.fn()
    setReloginAction(action)
    let answer
    ui.confirm.mockImplementation(() => new Promise((resolve, reject) => (answer = { resolve, reject })))
    reply = () => ({ code: 401 })
    await service({ url: '/a', method: 'get' }).catch(() => {})
    answer.reject('cancel')
    await new Promise((r) => setTimeout(r))
    expect(action).not.toHaveBeenCalled()
    await service({ url: '/b', method: 'get' }).catch(() => {})
    expect(ui.confirm).toHaveBeenCalledTimes(2)
    answer.resolve()
    await new Promise((r) => setTimeout(r))
    expect(action).toHaveBeenCalledTimes(1)
  })

  it('suppresses the box for calls that ask so (the route guard reading /getInfo)', async () => {
    reply = () => ({ code: 401 })
    await service({ url: '/getInfo', method: 'get', noRelogin: true }).catch(() => {})
    expect(ui.confirm).not.toHaveBeenCalled()
  })

  it.each([
    [500, { code: 500, msg: '用户不存在或被禁用' }, () => expect(ui.message).toHaveBeenCalledWith({ message: '用户不存在或被禁用', type: 'error' })],
    [601, { code: 601, msg: '权限不足' }, () => expect(ui.message).toHaveBeenCalledWith({ message: '权限不足', type: 'warning' })],
    [403, { code: 403, msg: 'x' }, () => expect(ui.notifyError).toHaveBeenCalledWith({ title: '当前操作没有权限' })],
    [400, { code: 400 }, () => expect(ui.notifyError).toHaveBeenCalledWith({ title: '系统未知错误，请反馈给管理员' })]
  ])('code %i fails the call with its own kind of message and no re-login box', async (code, body, check) => {
    reply = () => body
    // The failure says that the user has been told, so the page that awaited it just stops.
    await expect(service({ url: '/x', method: 'get' })).rejects.toMatchObject({ code, reported: true })
    check()
    expect(ui.confirm).not.toHaveBeenCalled()
  })

  it.each([
    ['a silent call', { silent: true }, { code: 500, msg: 'x' }, false],
    ['a silent call on 601', { silent: true }, { code: 601, msg: 'x' }, false],
    ['401 with the box suppressed', { noRelogin: true }, { code: 401 }, false],
    ['401 with the box', {}, { code: 401 }, true]
  ])('%s fails as reported only when the user was shown something', async (_, options, body, reported) => {
    reply = () => body
    const failure = await service({ url: '/x', method: 'get', ...options }).catch((e) => e)
    expect(failure).toBeInstanceOf(Error)
    expect(failure.reported).toBe(reported)
    expect(ui.message).not.toHaveBeenCalled()
  })

  it.each([
    ['network error', new AxiosError('Network Error', 'ERR_NETWORK'), '后端接口连接异常'],
    ['time-out', new AxiosError('timeout of 10000ms exceeded', 'ECONNABORTED'), '系统接口请求超时'],
    ['HTTP status', new AxiosError('Request failed with status code 502', 'ERR_BAD_RESPONSE'), '系统接口502异常'],
    ['other failure', new Error('boom'), 'boom']
  ])('a transport failure (%s) shows a 5-second error toast', async (_, error, text) => {
    reply = () => error
    await expect(service({ url: '/x', method: 'get' })).rejects.toMatchObject({ reported: true })
    expect(ui.message).toHaveBeenCalledWith({ message: text, type: 'error', duration: 5000 })
  })

  it('hands a file reply over unchanged', async () => {
    const blob = new Blob(['PK'], { type: 'application/octet-stream' })
    reply = () => blob
    await expect(service({ url: '/x', method: 'post', responseType: 'blob' })).resolves.toBe(blob)
  })
})

describe('downloads', () => {
  const xlsx = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'

  it('posts form-encoded parameters to the export path under baseUrl and saves the file', async () => {
    vi.useFakeTimers()
    try {
      reply = () => new Blob(['PK..'], { type: xlsx })
      await download('/api/baseset/nation/export', { pageNum: 1, pageSize: 10, selections: 'all', nation: '' }, 'nation_1.xlsx')
      expect(calls[0].url).toBe('http://10.0.0.5:8080/api/baseset/nation/export')
      expect(calls[0].data).toBe('pageNum=1&pageSize=10&selections=all')
      expect(String(calls[0].headers['Content-Type'])).toContain('application/x-www-form-urlencoded')
      expect(ui.saveAs).toHaveBeenCalledWith(expect.any(Blob), 'nation_1.xlsx')
      expect(ui.message.success).not.toHaveBeenCalled()
      vi.advanceTimersByTime(1000)
      expect(ui.message.success).toHaveBeenCalledWith('文件下载已启动，请稍后在文件保存记录中查看')
      expect(ui.loadingClose).toHaveBeenCalled()
    } finally {
      vi.useRealTimers()
    }
  })

  it.each([
    [{ code: 500, msg: '导出失败：磁盘已满' }, '导出失败：磁盘已满'],
    [{ code: 401, msg: '未登录' }, '认证失败，无法访问系统资源'],
    [{ code: 601 }, '系统未知错误，请反馈给管理员']
  ])('an export answered with the JSON envelope %j saves nothing and shows its message', async (body, text) => {
    reply = () => new Blob([JSON.stringify(body)], { type: 'application/json; charset=utf-8' })
    await download('/api/system/user/export', {}, 'user_1.xlsx')
    expect(ui.saveAs).not.toHaveBeenCalled()
    expect(ui.message.error).toHaveBeenCalledWith(text)
  })

  it('the same export twice within one second: duplicate toast, then the download error', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(42)
    reply = () => new Blob(['PK'], { type: xlsx })
    await download('/api/system/user/export', { selections: 'all' }, 'user_1.xlsx')
    await download('/api/system/user/export', { selections: 'all' }, 'user_2.xlsx')
    expect(calls).toHaveLength(1)
    expect(ui.message).toHaveBeenCalledWith({ message: '数据正在处理，请勿重复提交', type: 'error', duration: 5000 })
    expect(ui.message.error).toHaveBeenCalledWith('下载文件出现错误，请联系管理员！')
    expect(ui.saveAs).toHaveBeenCalledTimes(1)
  })
})

describe('downloads of stored files', () => {
  it('sends GET with the parameters in the address, under baseUrl and with the token', async () => {
    setToken('tok.en')
    reply = () => new Blob(['-- dump'], { type: 'application/octet-stream' })
    const saved = await download(
      '/api/common/download',
      { filename: '/upFiles/backup/2025-03-07_093015.sql' },
      '2025-03-07_093015.sql',
      { method: 'get' }
    )
    expect(saved).toBe(true)
    expect(calls[0].method).toBe('get')
    expect(calls[0].url).toBe(
      'http://10.0.0.5:8080/api/common/download?filename=%2FupFiles%2Fbackup%2F2025-03-07_093015.sql'
    )
    expect(calls[0].data).toBeUndefined()
    expect(calls[0].headers.Authorization).toBe('Bearer tok.en')
    expect(ui.saveAs).toHaveBeenCalledWith(expect.any(Blob), '2025-03-07_093015.sql')
    expect(ui.loadingClose).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['a JSON refusal', () => new Blob([JSON.stringify({ code: 500, msg: '文件不存在' })], { type: 'application/json' }), '文件不存在'],
    ['a transport failure', () => new AxiosError('Network Error', 'ERR_NETWORK'), '下载文件出现错误，请联系管理员！']
  ])('%s saves nothing, shows its message and closes the overlay', async (_, answer, text) => {
    reply = answer
    const saved = await download('/api/common/download', { filename: '/upFiles/backup/x.sql' }, 'x.sql', { method: 'get' })
    expect(saved).toBe(false)
    expect(ui.saveAs).not.toHaveBeenCalled()
    expect(ui.message.error).toHaveBeenCalledWith(text)
    expect(ui.loadingClose).toHaveBeenCalledTimes(1)
  })

  it('is not held back by the duplicate guard: the same file twice goes out twice', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(42)
    reply = () => new Blob(['x'], { type: 'application/octet-stream' })
    const params = { filename: '/upFiles/backup/x.sql' }
    await download('/api/common/download', params, 'x.sql', { method: 'get' })
    await download('/api/common/download', params, 'x.sql', { method: 'get' })
    expect(calls).toHaveLength(2)
    expect(ui.saveAs).toHaveBeenCalledTimes(2)
  })
})
