import request from '@/utils/request'

export function listDept(query) {
  return request({ url: '/baseset/department/list', method: 'get', params: query })
}

export function listDeptExcludeChild(deptId) {
  return request({ url: '/baseset/department/list/exclude/' + deptId, method: 'get' })
}

export function getDept(deptId) {
  return request({ url: '/baseset/department/' + deptId, method: 'get' })
}

export function addDept(data) {
  return request({ url: '/baseset/department', method: 'post', data })
}

export function updateDept(data) {
  return request({ url: '/baseset/department', method: 'put', data })
}

export function delDept(deptId) {
  return request({ url: '/baseset/department/' + deptId, method: 'delete' })
}

export function cleanDept() {
  return request({ url: '/baseset/department/clean', method: 'delete' })
}

// The department tree of the personnel records, used by the department picker.
export function deptTree() {
  return request({ url: '/rsda/baseinfo/deptTree', method: 'get' })
}
