import { parseTime } from '@/utils'
import { addLaborsRenewal, updateLaborsRenewal, addLaborsTermination, updateLaborsTermination } from '@/api/rsda/labor'
import { RENEWAL_RESULTS, RENEWAL_PASSED, dayAfter } from './laborRules'

// The forms of the renewal and termination dialogs: their checks and the bodies they send.

const SALARY = /^\d{1,8}(\.\d{1,2})?$/

const required = (message, trigger = 'change') => ({ required: true, message, trigger })

// `later` must lie after `earlier` (both YYYY-MM-DD) when both are given.
function after(earlierOf, message) {
  return {
    validator: (_rule, value, callback) => {
      const earlier = earlierOf()
      if (value && earlier && String(value) <= String(earlier)) callback(new Error(message))
      else callback()
    },
    trigger: 'change'
  }
}

export const salaryRule = {
  validator: (_rule, value, callback) => {
    const text = String(value ?? '').trim()
    if (text && !SALARY.test(text)) callback(new Error('请输入正确的金额（最多两位小数）'))
    else callback()
  },
  trigger: 'blur'
}

export function renewalRules(form) {
  return {
    startDate: [required('请选择新起始日期')],
    endDate: [required('请选择新结束日期'), after(() => form().startDate, '新结束日期必须晚于新起始日期')],
    newSalary: [required('请填写新基本工资', 'blur'), salaryRule]
  }
}

// The application as the renewal routes take it.
export function renewalBody(f) {
  return {
    contractId: f.contractId,
    bid: f.bid || '',
    startDate: f.startDate || null,
    endDate: f.endDate || null,
    newSalary: Number(String(f.newSalary ?? '').trim() || 0),
    comments: f.comments || '',
    result: f.result || '',
    approvedBy: f.approvedBy || '',
    approvedComments: f.approvedComments || ''
  }
}

export function reviewRules(form) {
  return {
    result: [required('请选择续签结果')],
    renewalDate: [required('请选择续签日期')],
    approvedBy: [required('请填写审核人', 'blur')],
    newNumber: [
      {
        validator: (_rule, value, callback) => {
          if (form().result === RENEWAL_PASSED && !String(value || '').trim()) callback(new Error('审核通过时请填写新合同编号'))
          else callback()
        },
        trigger: 'blur'
      }
    ]
  }
}

export function terminationRules(form) {
  return {
    terminationType: [required('请填写终止类型', 'blur')],
    reason: [required('请填写终止原因', 'blur')],
    applicationDate: [required('请选择申请日期')],
    terminationDate: [required('请选择终止生效日期'), after(() => form().applicationDate, '终止生效日期必须晚于申请日期')]
  }
}

// The application as the termination routes take it (update sends the decision fields back as
// they are stored).
export function terminationBody(f) {
  return {
    contractId: f.contractId,
    terminationType: f.terminationType || '',
    reason: f.reason || '',
    applicationDate: f.applicationDate || null,
    terminationDate: f.terminationDate || null,
    status: f.status || '',
    remarks: f.remarks || '',
    approvedBy: f.approvedBy || '',
    approvedDate: f.approvedDate || null
  }
}

export function decisionRules(decision) {
  return {
    approvedBy: [required('请填写审批人', 'blur')],
    approvedDate: [required('请选择审批日期')],
    remarks: decision === 'reject' ? [required('请填写拒绝理由', 'blur')] : []
  }
}

// Today as YYYY-MM-DD, local time.
export function today(now = new Date()) {
  return parseTime(now, '{y}-{m}-{d}')
}

// The fields of the dialogs (see fieldGrid.vue).
export const RENEWAL_FIELDS = [
  { prop: 'startDate', label: '新起始日期', kind: 'date' },
  { prop: 'endDate', label: '新结束日期', kind: 'date' },
  { prop: 'newSalary', label: '新基本工资' },
  { prop: 'comments', label: '续签意见', kind: 'textarea', span: 24, max: 500 }
]

const passed = (f) => f.result === RENEWAL_PASSED

export function reviewFields(batch) {
  return [
    { prop: 'result', label: '续签结果', kind: 'select', options: RENEWAL_RESULTS },
    ...(batch ? [] : [{ prop: 'newNumber', label: '新合同编号', disabled: (f) => !passed(f), required: passed }]),
    { prop: 'renewalDate', label: '续签日期', kind: 'date' },
    { prop: 'approvedBy', label: '审核人', max: 50 },
    { prop: 'approvedComments', label: '审核意见', kind: 'textarea', span: 24 }
  ]
}

export const TERMINATION_FIELDS = [
  { prop: 'terminationType', label: '终止类型', kind: 'select', create: true, options: ['协商解除', '到期终止', '员工辞职', '单位辞退'] },
  { prop: 'reason', label: '终止原因', max: 50 },
  { prop: 'applicationDate', label: '申请日期', kind: 'date' },
  { prop: 'terminationDate', label: '终止生效日期', kind: 'date' },
  { prop: 'remarks', label: '备注', kind: 'textarea', span: 24 }
]

export function decisionFields(decision) {
  return [
    { prop: 'approvedBy', label: '审批人', max: 50 },
    { prop: 'approvedDate', label: '审批日期', kind: 'date' },
    { prop: 'remarks', label: decision === 'reject' ? '拒绝理由' : '审批意见', kind: 'textarea', span: 24 }
  ]
}

const contractOf = (row) => ({ bid: row.bid, name: row.name, contractNumber: row.contractNumber })

// The application dialog's kinds (applicationDialog.vue).
export const RENEWAL_APPLICATION = {
  title: '合同续签申请',
  editTitle: '修改续签申请',
  fields: RENEWAL_FIELDS,
  rules: renewalRules,
  empty: () => ({
    applicationId: 0, contractId: 0, bid: '', startDate: '', endDate: '', newSalary: '', comments: '', result: '', approvedBy: '',
    approvedComments: ''
  }),
  summary: (row) => ({ ...contractOf(row), expiryDate: row.expiryDate, salary: row.salary, status: row.status }),
  // a new term from the day after the expiry, at the present salary
  fresh: (row) => ({ startDate: dayAfter(row.expiryDate), newSalary: row.salary ?? '' }),
  fromStored: (s) => ({
    startDate: s.StartDate || '', endDate: s.EndDate || '', newSalary: s.NewSalary ?? '', comments: s.Comments || '', result: s.Result || '',
    approvedBy: s.ApprovedBy || '', approvedComments: s.ApprovedComments || ''
  }),
  body: renewalBody,
  add: addLaborsRenewal,
  update: updateLaborsRenewal
}

export const TERMINATION_APPLICATION = {
  title: '合同终止申请',
  editTitle: '修改终止申请',
  fields: TERMINATION_FIELDS,
  rules: terminationRules,
  empty: () => ({
    applicationId: 0, contractId: 0, bid: '', terminationType: '', reason: '', applicationDate: '', terminationDate: '', status: '',
    remarks: '', approvedBy: '', approvedDate: ''
  }),
  summary: contractOf,
  fresh: () => ({ applicationDate: today() }),
  fromStored: (s) => ({
    terminationType: s.TerminationType || '', reason: s.Reason || '', applicationDate: s.ApplicationDate || '',
    terminationDate: s.TerminationDate || '', status: s.Status || '', remarks: s.Remarks || '', approvedBy: s.ApprovedBy || '',
    approvedDate: s.ApprovedDate || ''
  }),
  body: terminationBody,
  add: addLaborsTermination,
  update: updateLaborsTermination
}
