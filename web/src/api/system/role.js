import request from '@/utils/request'

export function listRole(query) {
  return request({ url: '/system/role/list', method: 'get', params: query })
}

export function getRole(roleId) {
  return request({ url: '/system/role/' + roleId, method: 'get' })
}

export function addRole(data) {
  return request({ url: '/system/role', method: 'post', data })
}

export function updateRole(data) {
  return request({ url: '/system/role', method: 'put', data })
}

export function changeRoleStatus(roleId, status) {
  return request({ url: '/system/role/changeStatus', method: 'put', data: { roleId, status } })
}

export function delRole(roleIds) {
  return request({ url: '/system/role/' + roleIds, method: 'delete' })
}

export function allocatedUserList(query) {
  return request({ url: '/system/role/authUser/allocatedList', method: 'get', params: query })
}

export function unallocatedUserList(query) {
  return request({ url: '/system/role/authUser/unallocatedList', method: 'get', params: query })
}

// The role id travels as a JSON string here.
export function authUserCancel(roleId, userId) {
  return request({
    url: '/system/role/authUser/cancel',
    method: 'put',
    data: { roleId: String(roleId), userId: Number(userId) }
  })
}

export function authUserCancelAll(roleId, userIds) {
  return request({ url: '/system/role/authUser/cancelAll', method: 'put', params: { roleId, userIds } })
}

export function authUserSelectAll(roleId, userIds) {
  return request({ url: '/system/role/authUser/selectAll', method: 'put', params: { roleId, userIds } })
}
