import { defineRecordKind, required } from '@/components/RecordKindPage/kind'
import { confirmThen } from '@/composables/useListPage'
import { leaveApi } from '@/api/rsda/leave'

export const LEAVE_RETURNED = '已销假'

export const leaveKind = defineRecordKind({
  key: 'leave',
  api: leaveApi,
  title: '请假记录',
  tName: 'leave',
  printKind: 'leave',
  printTitle: '请销假记录',
  search: [
    { field: 'bid', label: '编号', quick: true },
    { field: 'name', label: '姓名', quick: true },
    { field: 'department', label: '部门' },
    { field: 'leaveType', label: '请假类型', quick: true },
    { field: 'leaveReason', label: '请假原因' },
    { field: 'approvingLeader', label: '审批领导' },
    { field: 'currentStatus', label: '当前状态' },
    { field: 'leaveStartDate', label: '起始时间', type: 'date' },
    { field: 'leaveEndDate', label: '结束时间', type: 'date' },
    { field: 'actualReturnDate', label: '实际销假日期', type: 'date' },
    { field: 'calculatedDays', label: '请假天数', type: 'number' }
  ],
  form: [
    { field: 'leaveType', label: '请假类型' },
    { field: 'approvingLeader', label: '审批领导' },
    { field: 'leaveStartDate', label: '起始时间', type: 'date' },
    { field: 'leaveEndDate', label: '结束时间', type: 'date' },
    { field: 'calculatedDays', label: '请假天数', type: 'decimal' },
    { field: 'currentStatus', label: '当前状态', type: 'select', options: ['已批准', LEAVE_RETURNED] },
    { field: 'actualReturnDate', label: '实际销假日期', type: 'date' },
    { field: 'leaveReason', label: '请假原因', type: 'textarea', span: 24 }
  ],
  rules: {
    bid: required('请选择人员'),
    leaveStartDate: required('起始时间不能为空'),
    leaveEndDate: required('结束时间不能为空'),
    calculatedDays: [{ pattern: /^\d+(\.\d+)?$/, message: '请假天数应为数字', trigger: 'blur' }]
  },
  pictures: { upload: leaveApi.uploadPicturePath, list: leaveApi.pictures, remove: leaveApi.deletePicture, label: '请假图片' },
  actions: [
    {
      key: 'actualReturn',
      label: '销假',
      icon: 'Check',
      type: 'success',
      permission: 'actualReturn',
      run: (targets) =>
        confirmThen(
          `是否确认将选中的 ${targets.length} 条请假记录销假？`,
          () => leaveApi.batchActualReturn(targets.map((r) => r.id).join(',')),
          '销假成功'
        )
    }
  ]
})
