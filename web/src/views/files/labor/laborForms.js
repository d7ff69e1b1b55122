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
          if (form().result === '通过' && !String(value || '').trim()) callback(new Error('审核通过时请填写新合同编号'))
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
  const pad = (n) => String(n).padStart(2, '0')
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`
}
