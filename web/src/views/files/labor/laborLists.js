// The renewal and termination lists of the contract page: their columns (the titles of their
// exports), their filters with the blank values, and the search dialog's fields.
import { blankQuery } from '@/components/RecordKindPage/kind'

const col = (field, title, width = 110) => ({ field, title, width, show: true, align: 'center' })
const text = (field, label) => ({ field, label })
const dates = (field, label) => ({ field, label, type: 'date', begin: field + 'Start', end: field + 'End' })
const numbers = (field, label) => ({ field, label, type: 'number' })

export const RENEWAL_COLUMNS = [
  col('bid', '编号', 90), col('name', '姓名', 90), col('contractNumber', '合同编号', 130), col('signDate', '签订日期'),
  col('expiryDate', '到期日期'), col('daysLeft', '剩余天数', 90), col('salary', '原基本工资', 100), col('status', '状态', 90),
  col('startDate', '新起始日期'), col('endDate', '新结束日期'), col('newSalary', '新基本工资', 100), col('comments', '续签意见', 150),
  col('result', '续签结果', 100), col('renewalDate', '续签日期'), col('approvedBy', '审核人', 90), col('approvedComments', '审核意见', 150)
]

// The search dialogs' filters (RecordSearchDialog; "2" is exact matching on these lists).
export const RENEWAL_SEARCH = {
  title: '合同续签',
  exactMatch: '2',
  search: [
    text('bid', '编号'), text('name', '姓名'), text('contractNumber', '合同编号'), text('result', '续签结果'),
    text('comments', '续签意见'), text('approvedBy', '审核人'), text('approvedComments', '审核意见'),
    dates('signDate', '签订日期'), dates('expiryDate', '到期日期'), dates('startDate', '新起始日期'), dates('endDate', '新结束日期'),
    dates('renewalDate', '续签日期'), numbers('salary', '原基本工资'), numbers('newSalary', '新基本工资')
  ]
}

export const RENEWAL_QUERY = { ...blankQuery(RENEWAL_SEARCH), filterTimeRange: 'all' }

export const TERMINATION_COLUMNS = [
  col('bid', '编号', 90), col('name', '姓名', 90), col('contractNumber', '合同编号', 130), col('terminationType', '终止类型'),
  col('reason', '终止原因', 150), col('applicationDate', '申请日期'), col('terminationDate', '终止生效日期', 120),
  col('status', '状态', 90), col('approvedBy', '审批人', 90), col('approvedDate', '审批日期'), col('remarks', '备注', 150)
]

export const TERMINATION_SEARCH = {
  title: '合同终止申请',
  exactMatch: '2',
  search: [
    text('bid', '编号'), text('name', '姓名'), text('contractNumber', '合同编号'), text('terminationType', '终止类型'),
    text('reason', '终止原因'), text('status', '状态'), text('approvedBy', '审批人'), text('remarks', '备注'),
    dates('applicationDate', '申请日期'), dates('terminationDate', '终止生效日期'), dates('approvedDate', '审批日期')
  ]
}

export const TERMINATION_QUERY = { ...blankQuery(TERMINATION_SEARCH), filterStatus: 'all' }
