import { defineRecordKind, required } from '@/components/RecordKindPage/kind'
import { trainingApi } from '@/api/rsda/training'

// A training belongs to no person; its number is its key, so an update names the number the
// record had when it was opened.
export const trainingKind = defineRecordKind({
  key: 'training',
  api: trainingApi,
  title: '培训记录',
  tName: 'training',
  printKind: 'training',
  printTitle: '日常培训',
  person: false,
  remove: { named: '培训名称', field: 'trainingName' },
  search: [
    { field: 'trainingId', label: '培训编号', quick: true },
    { field: 'trainingName', label: '培训名称', quick: true },
    { field: 'trainingLocation', label: '培训地点' },
    { field: 'trainingTopic', label: '培训主题' },
    { field: 'trainingAttendees', label: '参训人员' },
    { field: 'lecturer', label: '讲师', quick: true },
    { field: 'trainingScore', label: '培训成绩' },
    { field: 'trainingContent', label: '培训内容' },
    { field: 'startTime', label: '开始时间', type: 'date' },
    { field: 'endTime', label: '结束时间', type: 'date' }
  ],
  form: [
    { field: 'trainingId', label: '培训编号' },
    { field: 'trainingName', label: '培训名称' },
    { field: 'trainingLocation', label: '培训地点' },
    { field: 'trainingTopic', label: '培训主题' },
    { field: 'trainingAttendees', label: '参训人员' },
    { field: 'lecturer', label: '讲师' },
    { field: 'startTime', label: '开始时间', type: 'date' },
    { field: 'endTime', label: '结束时间', type: 'date' },
    { field: 'trainingScore', label: '培训成绩' },
    { field: 'trainingContent', label: '培训内容', type: 'textarea', span: 24 }
  ],
  rules: {
    trainingId: required('培训编号不能为空'),
    trainingName: required('培训名称不能为空')
  },
  hooks: {
    prepare(body, { detail }) {
      if (detail) body.oldTrainingId = detail.trainingId || ''
    }
  }
})
