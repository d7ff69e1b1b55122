import { describe, it, expect } from 'vitest'
import {
  contractActions, renewalActions, renewalFilingRefusal, terminationActions, terminationFilingRefusal, decisionRefusal,
  runInTurn, batchReport, contractLabel, dayAfter
} from '@/views/files/labor/laborRules'
import { renewalRules, reviewRules, salaryRule, renewalBody } from '@/views/files/labor/laborForms'
import { RENEWAL_SEARCH, TERMINATION_SEARCH } from '@/views/files/labor/laborLists'
import { searchDescriptor } from '@/components/RecordKindPage/kind'

describe('contract list actions', () => {
  it.each([
    ['履行中', true], ['已到期', true], ['已续签', false], ['已终止', false], ['', false]
  ])('a contract %j can be renewed and terminated: %s', (status, active) => {
    expect(contractActions({ status })).toEqual({ renew: active, terminate: active })
  })
})

describe('renewal list actions', () => {
  // [contract status, application result, apply, edit, review]
  const cases = [
    ['履行中', '', true, false, false],
    ['已到期', null, true, false, false],
    ['已终止', '', false, false, false],
    ['履行中', '待审核', false, true, true],
    ['已到期', '协商中', false, true, true],
    ['履行中', '不通过', false, true, true],
    ['已续签', '通过', false, false, false],
    ['履行中', '通过', false, false, false]
  ]
  it.each(cases)('contract %s with result %j: apply %s, edit %s, review %s', (status, result, apply, edit, review) => {
    expect(renewalActions({ status, result })).toEqual({ apply, edit, review })
  })

  it('files only when the server shows no application and the contract is not terminated', () => {
    const contract = { status: '履行中', contractNumber: 'HT-1' }
    expect(renewalFilingRefusal(contract, null)).toBe('')
    expect(renewalFilingRefusal(contract, { ID: 4, Result: '待审核' })).toContain('HT-1')
    expect(renewalFilingRefusal({ ...contract, status: '已终止' }, null)).not.toBe('')
  })
})

describe('termination list actions', () => {
  // [application status, edit, approve, reject]
  const cases = [
    ['待审批', true, true, true],
    ['已拒绝', true, true, false],
    ['已批准', false, false, false],
    ['', false, false, false],
    [undefined, false, false, false]
  ]
  it.each(cases)('status %j: edit %s, approve %s, reject %s', (status, edit, approve, reject) => {
    expect(terminationActions({ status })).toEqual({ edit, approve, reject })
  })

  it('a decision re-checks the stored application: gone, decided meanwhile, or still open', () => {
    expect(decisionRefusal(null, 'approve')).not.toBe('')
    expect(decisionRefusal({ Status: '已批准' }, 'approve')).toContain('已批准')
    expect(decisionRefusal({ Status: '已拒绝' }, 'reject')).toContain('已拒绝')
    expect(decisionRefusal({ Status: '已拒绝' }, 'approve')).toBe('')
    expect(decisionRefusal({ Status: '待审批' }, 'reject')).toBe('')
  })

  it('files only when the server shows no application and the contract is not terminated', () => {
    const contract = { status: '履行中', contractNumber: 'HT-2' }
    expect(terminationFilingRefusal(contract, null)).toBe('')
    expect(terminationFilingRefusal(contract, { Status: '已拒绝' })).toMatch(/HT-2.*已拒绝/)
    expect(terminationFilingRefusal({ ...contract, status: '已终止' }, null)).not.toBe('')
  })
})

describe('batch decisions', () => {
  const rows = [
    { contractNumber: 'HT-1', name: '甲' },
    { contractNumber: 'HT-2', name: '乙' },
    { contractNumber: 'HT-3', name: '' }
  ]

  it('runs the steps one after the other and keeps each failure with its message', async () => {
    const log = []
    const results = await runInTurn(rows, async (row) => {
      log.push('start ' + row.contractNumber)
      await new Promise((r) => setTimeout(r, 5))
      log.push('end ' + row.contractNumber)
      if (row.contractNumber === 'HT-2') throw new Error('已批准，不能审批')
    })
    expect(log).toEqual(['start HT-1', 'end HT-1', 'start HT-2', 'end HT-2', 'start HT-3', 'end HT-3'])
    expect(results.map((r) => [r.ok, r.msg])).toEqual([[true, ''], [false, '已批准，不能审批'], [true, '']])
  })

  const outcome = (...oks) => oks.map((ok, i) => ({ item: rows[i], ok, msg: ok ? '' : 'm' + (i + 1) }))
  // [outcomes, kind, passed, failed, lines]
  const cases = [
    ['no failure', outcome(true, true, true), 'success', 3, 0, []],
    ['some failures', outcome(true, false, true), 'warning', 2, 1, ['HT-2（乙）：m2']],
    ['all failures', outcome(false, false, false), 'error', 0, 3, ['HT-1（甲）：m1', 'HT-2（乙）：m2', 'HT-3：m3']]
  ]
  it.each(cases)('reports %s', (_, results, kind, passed, failed, lines) => {
    const report = batchReport(results, { verb: '审批', label: contractLabel })
    expect(report).toMatchObject({ kind, passed, failed, lines })
    expect(report.message).toContain(String(kind === 'error' ? failed : passed))
    if (kind !== 'success') expect(report.message).not.toMatch(/成功，共/)
  })
})

describe('dates', () => {
  it.each([
    ['2025-12-31', '2026-01-01'],
    ['2024-02-28', '2024-02-29'],
    ['2025-03-31T00:00:00', '2025-04-01'],
    ['', ''],
    [null, '']
  ])('the day after %j is %j', (d, next) => expect(dayAfter(d)).toBe(next))
})

describe('dialog checks', () => {
  // Runs the validators of `rules` on `value`; resolves to the first message or ''.
  function check(rules, value) {
    for (const r of rules) {
      if (!r.validator) continue
      let message = ''
      r.validator(r, value, (e) => (message = e ? e.message : ''))
      if (message) return message
    }
    return ''
  }

  it.each([
    ['2027-01-16', '2030-01-15', ''],
    ['2027-01-16', '2027-01-16', '新结束日期必须晚于新起始日期'],
    ['2027-01-16', '2026-12-31', '新结束日期必须晚于新起始日期'],
    ['', '2026-12-31', '']
  ])('a renewal from %j to %j: %j', (startDate, endDate, message) => {
    expect(check(renewalRules(() => ({ startDate })).endDate, endDate)).toBe(message)
  })

  it.each([['5000', true], ['6500.5', true], ['6500.55', true], ['', true], ['6500.555', false], ['-1', false], ['五千', false]])(
    'salary %j accepted: %s',
    (value, ok) => expect(check([salaryRule], value) === '').toBe(ok)
  )

  it('a passing review needs the new contract number, another result does not', () => {
    expect(check(reviewRules(() => ({ result: '通过' })).newNumber, ' ')).not.toBe('')
    expect(check(reviewRules(() => ({ result: '协商中' })).newNumber, '')).toBe('')
  })

  it('the renewal body carries the salary as a number and every review field back', () => {
    expect(renewalBody({ contractId: 7, bid: 'b', startDate: '2027-01-01', endDate: '', newSalary: ' 6500.50 ', result: '协商中', approvedBy: '甲' }))
      .toEqual({ contractId: 7, bid: 'b', startDate: '2027-01-01', endDate: null, newSalary: 6500.5, comments: '', result: '协商中', approvedBy: '甲', approvedComments: '' })
  })
})

describe('search dialogs of the renewal and termination lists', () => {
  // these lists read seachModle "2" as exact matching (the record kinds read "0")
  it.each([['renewal', RENEWAL_SEARCH], ['termination', TERMINATION_SEARCH]])('%s: exact matching is sent as "2"', (_, kind) => {
    expect(searchDescriptor(kind).mode).toEqual({ key: 'seachModle', fuzzy: '1', exact: '2' })
  })
  it('a record kind keeps "0"', () => {
    expect(searchDescriptor({ title: '请假', search: [] }).mode.exact).toBe('0')
  })
})
