import request from '@/utils/request'
import { MAINTENANCE_TIMEOUT } from './backup'

export function databaseRestore(filename) {
  return request({
    url: '/database/restore/databaseRestore',
    method: 'put',
    data: { filename },
    timeout: MAINTENANCE_TIMEOUT
  })
}
