import request from '@/utils/request'

export function listMenu(query) {
  return request({ url: '/system/menu/list', method: 'get', params: query })
}

export function getMenu(menuId) {
  return request({ url: '/system/menu/' + menuId, method: 'get' })
}

export function treeselect() {
  return request({ url: '/system/menu/treeselect', method: 'get' })
}

export function roleMenuTreeselect(roleId) {
  return request({ url: '/system/menu/roleMenuTreeselect/' + roleId, method: 'get' })
}

export function addMenu(data) {
  return request({ url: '/system/menu', method: 'post', data })
}

export function updateMenu(data) {
  return request({ url: '/system/menu', method: 'put', data })
}

export function delMenu(menuId) {
  return request({ url: '/system/menu/' + menuId, method: 'delete' })
}
