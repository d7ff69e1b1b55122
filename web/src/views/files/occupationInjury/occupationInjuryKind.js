import { defineRecordKind, required } from '@/components/RecordKindPage/kind'
import { occupationInjuryApi } from '@/api/rsda/occupationInjury'

export const occupationInjuryKind = defineRecordKind({
  key: 'occupationInjury',
  api: occupationInjuryApi,
  title: '工伤记录',
  tName: 'occupationInjury',
  printKind: 'occupationinjury',
  printTitle: '工伤情况',
  search: [
    { field: 'bid', label: '编号', quick: true },
    { field: 'name', label: '姓名', quick: true },
    { field: 'department', label: '部门' },
    { field: 'injuryPlace', label: '受伤地点', quick: true },
    { field: 'accidentSummary', label: '事故简述' },
    { field: 'injuryLocation', label: '受伤部位' },
    { field: 'injurySeverity', label: '受伤程度' },
    { field: 'hospitalAttended', label: '就诊医院' },
    { field: 'diagnosis', label: '诊断结果' },
    { field: 'injuryNumber', label: '工伤认定书编号' },
    { field: 'injuryFilingStatus', label: '工伤申报状态' },
    { field: 'recoveryStatus', label: '康复情况' },
    { field: 'remarks', label: '备注' },
    { field: 'employDate', label: '进入本单位时间', type: 'date' },
    { field: 'injuryDate', label: '受伤时间', type: 'date' },
    { field: 'startDate', label: '停工留薪开始日期', type: 'date' },
    { field: 'endDate', label: '停工留薪结束日期', type: 'date' },
    { field: 'returnDate', label: '返岗日期', type: 'date' }
  ],
  form: [
    { field: 'injuryDate', label: '受伤时间', type: 'datetime' },
    { field: 'injuryPlace', label: '受伤地点' },
    { field: 'injuryLocation', label: '受伤部位' },
    { field: 'injurySeverity', label: '受伤程度' },
    { field: 'hospitalAttended', label: '就诊医院' },
    { field: 'diagnosis', label: '诊断结果' },
    { field: 'startDate', label: '停工留薪开始日期', type: 'date' },
    { field: 'endDate', label: '停工留薪结束日期', type: 'date' },
    { field: 'injuryNumber', label: '工伤认定书编号' },
    { field: 'injuryFilingStatus', label: '工伤申报状态' },
    { field: 'recoveryStatus', label: '康复情况' },
    { field: 'returnDate', label: '返岗日期', type: 'date' },
    { field: 'accidentSummary', label: '事故简述', type: 'textarea', span: 24 },
    { field: 'remarks', label: '备注', type: 'textarea', span: 24 }
  ],
  rules: {
    bid: required('请选择人员'),
    injuryDate: required('受伤时间不能为空'),
    injuryPlace: required('受伤地点不能为空'),
    accidentSummary: required('事故简述不能为空')
  },
  // the injury keeps its time of day
  cells: { injuryDate: (v) => (v ? String(v).replace('T', ' ').slice(0, 19) : '') },
  pictures: {
    upload: occupationInjuryApi.uploadPicturePath,
    list: occupationInjuryApi.pictures,
    remove: occupationInjuryApi.deletePicture,
    label: '工伤图片'
  }
})
