import { defineRecordKind, required } from '@/components/RecordKindPage/kind'
import { partyFeeApi } from '@/api/rsda/partyFee'

// The amount travels as the typed decimal text (two places at most, as stored).
export const AMOUNT_PATTERN = /^\d+(\.\d{1,2})?$/

// Choosing a person asks for the payment summary: the newest payment's day becomes the new
// payment's previous payment day, and the count of payments so far is shown.
async function personChosen(person, { form }) {
  const res = await partyFeeApi.getPaymentInfoByBid(person.bid)
  const info = (res && res.data) || {}
  form.lastPaymentDate = info.lastPaymentDate || null
  form.paidCount = Number(info.totalCount) || 0
}

export const partyFeeKind = defineRecordKind({
  key: 'partyFee',
  api: partyFeeApi,
  title: '党费缴纳记录',
  tName: 'partyFee',
  printKind: 'partyfee',
  printTitle: '党费缴纳记录',
  search: [
    { field: 'bid', label: '编号', quick: true },
    { field: 'name', label: '姓名', quick: true },
    { field: 'department', label: '部门' },
    { field: 'remarks', label: '备注' },
    { field: 'employDate', label: '进入本单位时间', type: 'date' },
    { field: 'feeStartDate', label: '缴费周期起始日', type: 'date', end: 'feeStartDateDateEnd' },
    { field: 'feeEndDate', label: '缴费周期截止日', type: 'date' },
    { field: 'paymentDate', label: '缴费日期', type: 'date' },
    { field: 'lastPaymentDate', label: '上次缴费日期', type: 'date' },
    { field: 'amountPaid', label: '缴费金额', type: 'number' },
    { field: 'totalPaymentCount', label: '缴费次数', type: 'number' }
  ],
  form: [
    { field: 'feeStartDate', label: '缴费周期起始日', type: 'date' },
    { field: 'feeEndDate', label: '缴费周期截止日', type: 'date' },
    { field: 'amountPaid', label: '缴费金额', type: 'decimal' },
    { field: 'paymentDate', label: '缴费日期', type: 'date' },
    { field: 'lastPaymentDate', label: '上次缴费日期', type: 'date' },
    { field: 'paidCount', label: '已缴费次数', type: 'readonly', local: true, addOnly: true },
    { field: 'totalPaymentCount', label: '缴费次数', type: 'readonly', editOnly: true },
    { field: 'remarks', label: '备注', type: 'textarea', span: 24 }
  ],
  rules: {
    bid: required('请选择人员'),
    feeStartDate: required('缴费周期起始日不能为空'),
    feeEndDate: required('缴费周期截止日不能为空'),
    amountPaid: [...required('缴费金额不能为空'), { pattern: AMOUNT_PATTERN, message: '缴费金额应为数字，最多两位小数', trigger: 'blur' }],
    paymentDate: required('缴费日期不能为空')
  },
  hooks: { personChosen }
})
