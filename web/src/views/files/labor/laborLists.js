// The renewal and termination lists of the contract page: their columns (the titles of their
// exports), their filters with the blank values, and the search dialog's fields.
const col = (field, title, width = 110) => ({ field, title, width, show: true, align: 'center' })
const text = (key, label) => ({ kind: 'text', key, label })
const dates = (begin, end, label) => ({ kind: 'dateRange', keys: [begin, end], label })
const numbers = (begin, end, label) => ({ kind: 'numberRange', keys: [begin, end], label })
const MATCH = { kind: 'select', key: 'seachModle', label: '匹配方式', options: [{ value: '1', label: '模糊匹配' }, { value: '2', label: '精确匹配' }] }

const blank = (fields) => Object.fromEntries(fields.flatMap((f) => (f.keys ? f.keys : [f.key])).map((k) => [k, '']))

export const RENEWAL_COLUMNS = [
  col('bid', '编号', 90), col('name', '姓名', 90), col('contractNumber', '合同编号', 130), col('signDate', '签订日期'),
  col('expiryDate', '到期日期'), col('daysLeft', '剩余天数', 90), col('salary', '原基本工资', 100), col('status', '状态', 90),
  col('startDate', '新起始日期'), col('endDate', '新结束日期'), col('newSalary', '新基本工资', 100), col('comments', '续签意见', 150),
  col('result', '续签结果', 100), col('renewalDate', '续签日期'), col('approvedBy', '审核人', 90), col('approvedComments', '审核意见', 150)
]

export const RENEWAL_FILTERS = [
  text('bid', '编号'), text('name', '姓名'), text('contractNumber', '合同编号'), text('result', '续签结果'),
  text('comments', '续签意见'), text('approvedBy', '审核人'), text('approvedComments', '审核意见'), MATCH,
  dates('signDateStart', 'signDateEnd', '签订日期'), dates('expiryDateStart', 'expiryDateEnd', '到期日期'),
  dates('startDateStart', 'startDateEnd', '新起始日期'), dates('endDateStart', 'endDateEnd', '新结束日期'),
  dates('renewalDateStart', 'renewalDateEnd', '续签日期'), numbers('salaryBegin', 'salaryEnd', '原基本工资'),
  numbers('newSalaryBegin', 'newSalaryEnd', '新基本工资')
]

export const RENEWAL_QUERY = { ...blank(RENEWAL_FILTERS), seachModle: '1', filterTimeRange: 'all' }

export const TERMINATION_COLUMNS = [
  col('bid', '编号', 90), col('name', '姓名', 90), col('contractNumber', '合同编号', 130), col('terminationType', '终止类型'),
  col('reason', '终止原因', 150), col('applicationDate', '申请日期'), col('terminationDate', '终止生效日期', 120),
  col('status', '状态', 90), col('approvedBy', '审批人', 90), col('approvedDate', '审批日期'), col('remarks', '备注', 150)
]

export const TERMINATION_FILTERS = [
  text('bid', '编号'), text('name', '姓名'), text('contractNumber', '合同编号'), text('terminationType', '终止类型'),
  text('reason', '终止原因'), text('status', '状态'), text('approvedBy', '审批人'), text('remarks', '备注'), MATCH,
  dates('applicationDateStart', 'applicationDateEnd', '申请日期'), dates('terminationDateStart', 'terminationDateEnd', '终止生效日期'),
  dates('approvedDateStart', 'approvedDateEnd', '审批日期')
]

export const TERMINATION_QUERY = { ...blank(TERMINATION_FILTERS), seachModle: '1', filterStatus: 'all' }
