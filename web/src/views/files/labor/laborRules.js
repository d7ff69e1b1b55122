import { parseTime } from '@/utils'
// What the contract, renewal and termination lists offer for a row, and how the batch decisions
// of terminations are carried out and reported. Plain functions: the pages ask them, the
// server is asked only by the callers.

export const CONTRACT_TERMINATED = '已终止'

export const RENEWAL_PASSED = '通过'
// The results a review may give.
export const RENEWAL_RESULTS = ['通过', '不通过', '协商中']

export const TERMINATION_PENDING = '待审批'
export const TERMINATION_REJECTED = '已拒绝'
export const TERMINATION_APPROVED = '已批准'

// The expiry windows of the renewal list and the status tabs of the termination list.
export const RENEWAL_WINDOWS = [
  { value: 'all', label: '全部' },
  { value: 'expiring-soon', label: '30天内到期' },
  { value: 'expiring-medium', label: '31-90天到期' },
  { value: 'expired', label: '已到期' }
]
export const TERMINATION_TABS = [
  { value: 'all', label: '全部' },
  { value: 'awaiting-approval', label: '待审批' },
  { value: 'approved', label: '已批准' },
  { value: 'rejected', label: '已拒绝' }
]

const text = (v) => (v === null || v === undefined ? '' : String(v))

// A row of the contract list: only a contract in force or expired (the active ones) can be
// given a renewal or a termination application; a renewed one has its successor.
const ACTIVE = ['履行中', '已到期']
export function contractActions(row) {
  const active = ACTIVE.includes(text(row && row.status))
  return { renew: active, terminate: active }
}

// A row of the renewal list: the contract with its application, if any (`result` empty when
// there is none). A terminated contract is never renewed; an application is edited and
// reviewed only until it has passed.
export function renewalActions(row) {
  const status = text(row && row.status)
  const result = text(row && row.result)
  const applied = result !== ''
  const open = applied && result !== RENEWAL_PASSED
  return {
    apply: !applied && status !== CONTRACT_TERMINATED,
    edit: open,
    review: open
  }
}

// Whether a renewal may be filed for `contract` now that `existing` (the getLaborsRenewal
// answer) is known: '' when it may, else the reason.
export function renewalFilingRefusal(contract, existing) {
  if (text(contract && contract.status) === CONTRACT_TERMINATED) return '已终止的合同不能申请续签！'
  if (existing) return `合同“${text(contract && contract.contractNumber)}”已有续签申请，不能重复申请！`
  return ''
}

// A row of the termination list (`status` the application's): a pending or rejected
// application can be edited and approved, only a pending one rejected.
export function terminationActions(row) {
  const status = text(row && row.status)
  const decidable = status === TERMINATION_PENDING || status === TERMINATION_REJECTED
  return { edit: decidable, approve: decidable, reject: status === TERMINATION_PENDING }
}

export function terminationFilingRefusal(contract, existing) {
  if (text(contract && contract.status) === CONTRACT_TERMINATED) return '该合同已终止，不能再申请终止！'
  if (existing) return `合同“${text(contract && contract.contractNumber)}”已有终止申请（${text(existing.Status)}），不能重复申请！`
  return ''
}

const DECISION_VERB = { edit: '修改', approve: '审批', reject: '拒绝' }

// Whether the stored application (the getLaborsTermination answer, keys as stored) may get
// `decision` ("edit", "approve" or "reject"): '' when it may, else the reason.
export function decisionRefusal(application, decision) {
  if (!application) return '该合同没有终止申请'
  const actions = terminationActions({ status: application.Status })
  if (actions[decision]) return ''
  return `终止申请的状态为“${text(application.Status)}”，不能${DECISION_VERB[decision] || ''}`
}

// Runs `step(item)` for each item, one after the other; a step that throws is a failure with
// the error's message. Resolves to [{ item, ok, msg }] in the order of `items`.
export async function runInTurn(items, step) {
  const results = []
  for (const item of items || []) {
    try {
      await step(item)
      results.push({ item, ok: true, msg: '' })
    } catch (e) {
      const msg = (e && (e.message || e.msg)) || String(e || '') || '操作失败'
      results.push({ item, ok: false, msg })
    }
  }
  return results
}

// The report of a batch: `kind` "success" when every item passed, "warning" when some failed,
// "error" when all did; `lines` names each failure by `label(item)` with its message.
export function batchReport(results, { verb, label }) {
  const list = results || []
  const failed = list.filter((r) => !r.ok)
  const passed = list.length - failed.length
  const lines = failed.map((r) => `${label(r.item)}：${r.msg}`)
  if (!failed.length) return { kind: 'success', passed, failed: 0, message: `${verb}成功，共 ${passed} 条`, lines }
  if (!passed) return { kind: 'error', passed, failed: failed.length, message: `${verb}失败，共 ${failed.length} 条`, lines }
  return { kind: 'warning', passed, failed: failed.length, message: `${verb}完成：成功 ${passed} 条，失败 ${failed.length} 条`, lines }
}

// The label of a contract in messages: its number and its person.
export function contractLabel(row) {
  const number = text(row && row.contractNumber)
  const name = text(row && row.name)
  return name ? `${number}（${name}）` : number
}

// YYYY-MM-DD of the day after `date` (YYYY-MM-DD), '' when it does not read so.
export function dayAfter(date) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text(date))
  if (!m) return ''
  return parseTime(new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]) + 1), '{y}-{m}-{d}')
}
