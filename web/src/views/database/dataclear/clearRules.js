// The data clearing page's groups and rules.

// Groups of the clearing by kind, as the page lays them out; `key` is the request's flag.
export const CLEAR_SECTIONS = [
  {
    title: '基础设置',
    groups: [
      { key: 'isNation', label: '民族类型' },
      { key: 'isMarriage', label: '婚姻状况' },
      { key: 'isPolitical', label: '政治面貌' },
      { key: 'isEducational', label: '文化程度' },
      { key: 'isMajor', label: '所学专业' },
      { key: 'isProfessional', label: '职称级别' },
      { key: 'isPosition', label: '职务类型' },
      { key: 'isTrade', label: '工种类型' },
      { key: 'isJobtitle', label: '岗位名称' },
      { key: 'isDepartment', label: '部门设置' },
      { key: 'isResignation', label: '离职原因' }
    ]
  },
  {
    title: '人事档案',
    groups: [
      { key: 'isBaseInfo', label: '人员档案' },
      { key: 'isLabor', label: '劳动合同' },
      { key: 'isTraining', label: '培训记录' },
      { key: 'isCertificate', label: '证件管理' },
      { key: 'isPositionDetail', label: '岗位情况' },
      { key: 'isOccupationInjury', label: '工伤记录' },
      { key: 'isLeave', label: '请销假' },
      { key: 'isPartyFee', label: '党费缴纳' },
      { key: 'isTransfer', label: '人员调动' },
      { key: 'isResign', label: '人员离职' },
      { key: 'isResignHistory', label: '离职历史档案' }
    ]
  },
  {
    title: '系统数据',
    groups: [
      { key: 'isUsers', label: '用户' },
      { key: 'isRole', label: '角色' },
      { key: 'isAnnountcement', label: '通告消息' },
      { key: 'isOperLog', label: '操作日志' },
      { key: 'isLoginLog', label: '登录日志' }
    ]
  }
]

export const CLEAR_KEYS = CLEAR_SECTIONS.flatMap((s) => s.groups.map((g) => g.key))

// Clearing the master records clears these with them.
export const MASTER_KEY = 'isBaseInfo'
export const MASTER_DEPENDENTS = [
  'isLabor',
  'isTraining',
  'isCertificate',
  'isPositionDetail',
  'isOccupationInjury',
  'isLeave',
  'isPartyFee',
  'isTransfer',
  'isResign',
  'isResignHistory'
]

// The kinds cleared within a date range.
export const DATED_KINDS = [
  { key: 'isTransferByDate', label: '人员调动' },
  { key: 'isResignByDate', label: '人员离职' },
  { key: 'isLaborByDate', label: '劳动合同' },
  { key: 'isTrainingByDate', label: '培训记录' },
  { key: 'isCertificateByDate', label: '证件管理' },
  { key: 'isPositionDetailByDate', label: '岗位情况' },
  { key: 'isOccupationInjuryByDate', label: '工伤记录' },
  { key: 'isLeaveByDate', label: '请销假' },
  { key: 'isPartyFeeByDate', label: '党费缴纳' },
  { key: 'isAnnountcementByDate', label: '通告消息' }
]
export const DATED_KEYS = DATED_KINDS.map((k) => k.key)

export function flagsOf(keys, value = false) {
  return Object.fromEntries(keys.map((k) => [k, value]))
}

// The page keeps the user's own ticks; what it shows and sends adds the master records'
// dependants while the master records are ticked. Unticking the master records thus gives back
// the dependants' own ticks.
export function effectiveFlags(own) {
  const flags = { ...own }
  if (flags[MASTER_KEY]) for (const k of MASTER_DEPENDENTS) flags[k] = true
  return flags
}

// A dependant of ticked master records is locked.
export function isLocked(own, key) {
  return !!own[MASTER_KEY] && MASTER_DEPENDENTS.includes(key)
}

// The own ticks after the user clicked `key`; a locked box does not change.
export function withChange(own, key, value) {
  if (isLocked(own, key)) return { ...own }
  return { ...own, [key]: !!value }
}

export function anyTicked(flags) {
  return Object.values(flags).some(Boolean)
}

// The clearing request: every flag present, true or false.
export function clearRequest(own) {
  const flags = effectiveFlags(own)
  return Object.fromEntries(CLEAR_KEYS.map((k) => [k, !!flags[k]]))
}

// Why the date range cannot be used, or ''. Dates are "YYYY-MM-DD" texts.
export function dateRangeRefusal(startDate, endDate) {
  if (!startDate || !endDate) return '请选择完整的时间范围（开始日期和结束日期）'
  if (startDate > endDate) return '开始日期不能晚于结束日期'
  return ''
}

function dayText(d) {
  const pad = (n) => String(n).padStart(2, '0')
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

// The range the page starts with: 30 days back up to today, in the machine's own days.
export function lastThirtyDays(today = new Date()) {
  const start = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 30)
  return [dayText(start), dayText(today)]
}

export function clearByDateRequest(startDate, endDate, flags) {
  const request = { startDate, endDate }
  for (const k of DATED_KEYS) request[k] = !!flags[k]
  return request
}
