import request from '@/utils/request'

// The dashboard's reads. Every one is silent: a failure leaves its part of the page as it was.
const BASE = '/rsda/baseinfo'
const get = (url, params) => request({ url, method: 'get', params, silent: true })

export const getDashboardStats = () => get(BASE + '/dashboardStats')
export const getDashboardReminders = () => get(BASE + '/dashboardReminders')
export const getChartData = (type) => get(BASE + '/getChartDataByType', { type })
export const getReminderDays = (type) => get(BASE + '/getReminderDays', { type })
export const listReminders = (route, query) => get(route, query)
export const latestOperations = () => get('/system/operlog/list', { pageNum: 1, pageSize: 5 })
export const getLocationInfo = (ip) => get('/common/getLocationInfo', { ip })

export function setReminderDays(type, days) {
  return request({ url: BASE + '/setReminderDays', method: 'post', data: { type, days }, silent: true })
}
