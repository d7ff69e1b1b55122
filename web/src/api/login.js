import request from '@/utils/request'

export function login(username, password, code, uuid) {
  return request({
    url: '/login',
    method: 'post',
    isToken: false,
    repeatSubmit: false,
    data: { username, password, code, uuid }
  })
}

export function getInfo() {
  return request({ url: '/getInfo', method: 'get', noRelogin: true })
}

export function logout() {
  // Signing out of a session that has already lapsed asks nothing more.
  return request({ url: '/logout', method: 'post', repeatSubmit: false, noRelogin: true, silent: true })
}

export function getCodeImg() {
  return request({ url: '/captchaImage', method: 'get', isToken: false, timeout: 20000 })
}

export function getRouters() {
  return request({ url: '/getRouters', method: 'get' })
}
