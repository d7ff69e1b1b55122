// The four reminders of the dashboard: what their cards read and what their detail dialogs
// list, export and print.
import { distanceTexts } from './dashboardRules'

const BASE = '/rsda/baseinfo'

const col = (field, title) => ({ field, title })

export const REMINDERS = [
  {
    key: 'birthday',
    title: '生日提醒',
    panel: 'birthdayReminders',
    type: 'birthday',
    word: '生日',
    listRoute: BASE + '/birthdayRemindersList',
    exportPath: '/api' + BASE + '/exportBirthdayReminders',
    filePrefix: '生日提醒_',
    defaultWindow: 7,
    distanceTitle: '距离生日',
    distance: distanceTexts.birthday,
    columns: [col('bid', '编号'), col('name', '姓名'), col('sex', '性别'), col('birthDate', '出生日期'), col('department', '部门')],
    // 0 and 1 day red, up to 3 days orange, both bold.
    distanceStyle: (n) => (n <= 1 ? 'color:#f56c6c;font-weight:bold' : n <= 3 ? 'color:#e6a23c;font-weight:bold' : '')
  },
  {
    key: 'labor',
    title: '合同到期提醒',
    panel: 'laborReminders',
    type: 'labor',
    word: '合同',
    listRoute: BASE + '/laborRemindersList',
    exportPath: '/api' + BASE + '/exportLaborReminders',
    filePrefix: '合同到期提醒_',
    defaultWindow: 30,
    distanceTitle: '距离到期',
    distance: distanceTexts.expiry,
    columns: [
      col('bid', '编号'), col('name', '姓名'), col('department', '部门'), col('contractNumber', '合同编号'),
      col('contractType', '合同类型'), col('signDate', '签订日期'), col('expiryDate', '到期日期')
    ]
  },
  {
    key: 'review',
    title: '证件复审提醒',
    panel: 'reviewReminders',
    type: 'review',
    word: '复审',
    listRoute: BASE + '/reviewRemindersList',
    exportPath: '/api' + BASE + '/exportReviewReminders',
    filePrefix: '证件复审提醒_',
    defaultWindow: 30,
    distanceTitle: '距离复审',
    distance: distanceTexts.expiry,
    columns: [
      col('bid', '编号'), col('name', '姓名'), col('cName', '证件名称'), col('cNumber', '证件编号'), col('cType', '证件类型'),
      col('issueDate', '发证日期'), col('endDate', '有效期至'), col('plannedReviewDate', '计划复审日期')
    ]
  },
  {
    key: 'leave',
    title: '请销假提醒',
    panel: 'leaveReminders',
    type: 'leave',
    word: '销假',
    leave: true,
    listRoute: BASE + '/leaveRemindersList',
    exportPath: '/api' + BASE + '/exportLeaveReminders',
    filePrefix: '请销假提醒_',
    defaultWindow: 7,
    distanceTitle: '应销假剩余',
    distance: distanceTexts.leave,
    columns: [
      col('bid', '编号'), col('name', '姓名'), col('department', '部门'), col('leaveType', '假期类型'),
      col('leaveStartDate', '请假开始日期'), col('leaveEndDate', '请假结束日期'), col('leaveDays', '请假天数')
    ]
  }
]

export const DISTANCE_FIELD = 'distanceText'

// The printed columns of a reminder: its own, then the distance.
export function printedColumns(r) {
  return [...r.columns, col(DISTANCE_FIELD, r.distanceTitle)]
}

// The rows with their distance text.
export function withDistance(r, rows) {
  return (rows || []).map((row) => ({ ...row, [DISTANCE_FIELD]: r.distance(Number(row.daysUntil)) }))
}

export function fileName(r, now = Date.now()) {
  return r.filePrefix + now + '.xlsx'
}

export function savedMessage(r, days) {
  return `已设置${r.word}提前提醒天数为 ${days} 天`
}
