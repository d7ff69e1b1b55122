import request from '@/utils/request'
import { MAINTENANCE_TIMEOUT } from './backup'

// `data` holds the group flags (isNation ... isLoginLog).
export function clearData(data) {
  return request({ url: '/database/clear/clearData', method: 'post', data, timeout: MAINTENANCE_TIMEOUT })
}

// `data` holds startDate, endDate (yyyy-MM-dd) and the kind flags (isTransferByDate ...).
export function clearDataByDate(data) {
  return request({
    url: '/database/clear/clearDataByDate',
    method: 'post',
    data,
    timeout: MAINTENANCE_TIMEOUT
  })
}
