import request from '@/utils/request'

export function listUser(query) {
  return request({ url: '/system/user/list', method: 'get', params: query })
}

// With no id: the roles a new user can be given.
export function getUser(userId) {
  return request({ url: '/system/user/' + (userId ?? ''), method: 'get' })
}

export function addUser(data) {
  return request({ url: '/system/user', method: 'post', data })
}

export function updateUser(data) {
  return request({ url: '/system/user', method: 'put', data })
}

export function delUser(userIds) {
  return request({ url: '/system/user/' + userIds, method: 'delete' })
}

export function resetUserPwd(userId, password) {
  return request({ url: '/system/user/resetPwd', method: 'put', data: { userId, password } })
}

export function resetPwdBatchByIds(ids, password) {
  return request({ url: '/system/user/resetPwdBatchByIds', method: 'put', data: { ids, password } })
}

export function editUserPwdById(userId, oldPassword, newPassword) {
  return request({
    url: '/system/user/editUserPwdById',
    method: 'put',
    data: { userId, oldPassword, newPassword }
  })
}

export function changeUserStatus(userId, status) {
  return request({ url: '/system/user/changeStatus', method: 'put', data: { userId, status } })
}

export function getAuthRole(userId) {
  return request({ url: '/system/user/authRole/' + userId, method: 'get' })
}

export function updateAuthRole(data) {
  return request({ url: '/system/user/authRole', method: 'put', data })
}

export function uploadUserAvatar(formData) {
  return request({ url: '/system/user/userAvatar', method: 'post', data: formData })
}

export function deleteUserAvatar(userId) {
  return request({ url: '/system/user/deleteUserAvatar', method: 'put', data: { userId } })
}

export function getUserProfile() {
  return request({ url: '/system/user/profile', method: 'get' })
}

export function updateUserProfile(data) {
  return request({ url: '/system/user/profile', method: 'put', data })
}

export function updateUserPwd(oldPassword, newPassword) {
  return request({
    url: '/system/user/profile/updatePwd',
    method: 'put',
    data: { oldPassword, newPassword }
  })
}

export function uploadAvatar(formData) {
  return request({ url: '/system/user/profile/avatar', method: 'post', data: formData })
}
