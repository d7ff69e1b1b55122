import { defineRecordKind, required } from '@/components/RecordKindPage/kind'
import { positionDetailsApi } from '@/api/rsda/positionDetails'

export const positionDetailsKind = defineRecordKind({
  key: 'positionDetails',
  api: positionDetailsApi,
  title: '岗位记录',
  tName: 'positionDetails',
  printKind: 'positiondetails',
  printTitle: '岗位情况',
  search: [
    { field: 'bid', label: '编号', quick: true },
    { field: 'name', label: '姓名', quick: true },
    { field: 'positionName', label: '岗位名称', quick: true },
    { field: 'positionCategory', label: '岗位类别' },
    { field: 'positionDescription', label: '岗位描述' },
    { field: 'changeType', label: '变动类型' },
    { field: 'changeReason', label: '变动原因' },
    { field: 'remarks', label: '备注' },
    { field: 'isCurrent', label: '是否当前岗位', type: 'select', options: ['是', '否'] },
    { field: 'employDate', label: '进入本单位时间', type: 'date' },
    { field: 'positionStartTime', label: '岗位起始时间', type: 'date' },
    { field: 'positionEndTime', label: '岗位结束时间', type: 'date' }
  ],
  form: [
    { field: 'positionName', label: '岗位名称' },
    { field: 'positionCategory', label: '岗位类别' },
    { field: 'changeType', label: '变动类型' },
    { field: 'isCurrent', label: '是否当前岗位', type: 'flag' },
    { field: 'positionStartTime', label: '岗位起始时间', type: 'date' },
    { field: 'positionEndTime', label: '岗位结束时间', type: 'date' },
    { field: 'positionDescription', label: '岗位描述', type: 'textarea', span: 24 },
    { field: 'changeReason', label: '变动原因', type: 'textarea', span: 24 },
    { field: 'remarks', label: '备注', type: 'textarea', span: 24 }
  ],
  rules: {
    bid: required('请选择人员'),
    positionName: required('岗位名称不能为空'),
    positionStartTime: required('岗位起始时间不能为空')
  }
})
