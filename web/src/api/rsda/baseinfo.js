import request from '@/utils/request'

export function listBaseInfoNoPermission(query) {
  return request({ url: '/rsda/baseinfo/listBaseInfoNoPermission', method: 'get', params: query })
}
