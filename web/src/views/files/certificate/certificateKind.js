import { defineRecordKind, required } from '@/components/RecordKindPage/kind'
import { certificateApi } from '@/api/rsda/certificate'
import { checkPermi } from '@/utils/permission'

export const CERTIFICATE_STATUSES = ['有效', '即将到期', '已过期', '待复审']
// Reviews are kept by those who hold this, also without the right to edit certificates.
export const REVIEW_PERMISSION = 'files:certificateReview:list'

export const certificateKind = defineRecordKind({
  key: 'certificate',
  api: certificateApi,
  title: '证件',
  tName: 'certificate',
  printKind: 'certificate',
  printTitle: '证件管理',
  search: [
    { field: 'bid', label: '编号', quick: true },
    { field: 'name', label: '姓名', quick: true },
    { field: 'cName', label: '证件名称', quick: true },
    { field: 'cNumber', label: '证件编号' },
    { field: 'cType', label: '证件类型' },
    { field: 'cLssuingDepart', label: '发证机关' },
    { field: 'currentStatus', label: '证件状态', type: 'select', options: CERTIFICATE_STATUSES },
    { field: 'remarks', label: '备注' },
    { field: 'startDate', label: '发证日期', type: 'date' },
    { field: 'endDate', label: '有效期至', type: 'date' },
    { field: 'plannedDate', label: '计划复审日期', type: 'date' },
    { field: 'reviewDate', label: '复审日期', type: 'date' }
  ],
  form: [
    { field: 'cName', label: '证件名称' },
    { field: 'cNumber', label: '证件编号' },
    { field: 'cType', label: '证件类型' },
    { field: 'cLssuingDepart', label: '发证机关' },
    { field: 'startDate', label: '发证日期', type: 'date' },
    { field: 'endDate', label: '有效期至', type: 'date' },
    { field: 'currentStatus', label: '证件状态', type: 'readonly', editOnly: true },
    { field: 'remarks', label: '备注', type: 'textarea', span: 24 }
  ],
  rules: {
    bid: required('请选择人员'),
    cName: required('证件名称不能为空')
  },
  pictures: { upload: certificateApi.uploadPicturePath, list: certificateApi.pictures, remove: certificateApi.deletePicture, label: '证件图片' },
  // Statuses change only through the refresh, which the page runs once on opening for those
  // who may edit certificates.
  async start() {
    if (checkPermi(['files:certificate:edit'])) await certificateApi.refreshStatus()
  }
})
