import { defineRecordKind, required } from '@/components/RecordKindPage/kind'
import { laborApi } from '@/api/rsda/labor'
import { checkPermi } from '@/utils/permission'
import { salaryRule } from './laborForms'

export const CONTRACT_STATUSES = ['履行中', '已到期', '已续签', '已终止']

// Labour contracts on the record-kind frame, with their attachments (offered as downloads,
// never shown in the page).
export const laborKind = defineRecordKind({
  key: 'labor',
  api: laborApi,
  title: '劳动合同',
  tName: 'contracts',
  printKind: 'labor',
  printTitle: '劳动合同',
  exportKind: 'contract',
  search: [
    { field: 'bid', label: '编号', quick: true },
    { field: 'name', label: '姓名', quick: true },
    { field: 'contractNumber', label: '合同编号', quick: true },
    { field: 'status', label: '合同状态', type: 'select', options: CONTRACT_STATUSES, quick: true },
    { field: 'department', label: '部门' },
    { field: 'contractType', label: '合同类型' },
    { field: 'specialTerms', label: '特别条款' },
    { field: 'employDate', label: '进入本单位时间', type: 'date' },
    { field: 'signDate', label: '签订日期', type: 'date' },
    { field: 'effectiveDate', label: '生效日期', type: 'date' },
    { field: 'expiryDate', label: '到期日期', type: 'date' },
    { field: 'probationPeriodStart', label: '试用期开始日期', type: 'date' },
    { field: 'probationPeriodEnd', label: '试用期结束日期', type: 'date' },
    { field: 'salary', label: '基本工资', type: 'number' }
  ],
  form: [
    { field: 'contractNumber', label: '合同编号' },
    { field: 'contractType', label: '合同类型', type: 'select', options: ['固定期限', '无固定期限', '以完成一定工作任务为期限'] },
    { field: 'signDate', label: '签订日期', type: 'date' },
    { field: 'effectiveDate', label: '生效日期', type: 'date' },
    { field: 'expiryDate', label: '到期日期', type: 'date' },
    { field: 'salary', label: '基本工资', type: 'decimal' },
    { field: 'probationPeriodStart', label: '试用期开始日期', type: 'date' },
    { field: 'probationPeriodEnd', label: '试用期结束日期', type: 'date' },
    { field: 'status', label: '合同状态', type: 'readonly', editOnly: true },
    { field: 'specialTerms', label: '特别条款', type: 'textarea', span: 24 }
  ],
  rules: {
    bid: required('请选择人员'),
    contractNumber: [{ required: true, message: '合同编号不能为空', trigger: 'blur' }],
    salary: [salaryRule]
  },
  pictures: {
    upload: laborApi.uploadAttachmentPath,
    list: laborApi.attachments,
    remove: laborApi.deleteAttachment,
    label: '合同附件',
    listType: 'text',
    accept: '.pdf,.doc,.docx,.xls,.xlsx,.jpg,.jpeg,.png,.zip,.rar,.txt',
    download: true
  },
  // Statuses change only through the refresh, which the page runs once on opening, quietly, for
  // those who may edit contracts.
  async start() {
    if (checkPermi(['files:labor:edit'])) await laborApi.updateLaborsStatus({ silent: true })
  },
  hooks: {
    // the number check of an update compares with the number the contract had
    prepare(body, { editing, detail }) {
      if (editing) body.originalContractNumber = (detail && detail.contractNumber) || ''
    }
  }
})
