import {
  listTransferInfo, delTransferInfo, listResignInfo, delResignInfo, listBaseInfo, delBaseInfo,
  EXPORT_TRANSFER_PATH, EXPORT_RESIGN_PATH, EXPORT_PATH
} from '@/api/rsda/baseinfo'

const col = (field, title, width = 110) => ({ field, title, width, show: true, align: 'center' })
const BASE_COLS = [col('bid', '人员编号'), col('name', '姓名', 90)]

// The three lists behind the personnel page: transfers, resignations and the resigned persons'
// history, each with its filters, columns, pre-check words, deletion and export.
export const HISTORY_KINDS = {
  transfer: {
    title: '人员调动记录',
    list: listTransferInfo,
    query: { searchMode: '1', bid: '', name: '' },
    columns: [
      ...BASE_COLS, col('transferDate', '调动日期'), col('oldDepartment', '原部门', 140), col('newDepartment', '新部门', 140),
      col('oldPosition', '原职务'), col('newPosition', '新职务'), col('oldProfessional', '原职称'), col('newProfessional', '新职称'),
      col('oldJobtitle', '原岗位'), col('newJobtitle', '新岗位'), col('oldTrade', '原工种'), col('newTrade', '新工种'), col('remark', '备注', 140)
    ],
    open: 'diaodonginfo',
    remove: { call: delTransferInfo, named: '姓名', field: 'name', unit: '条调动记录', item: '调动记录', action: 'diaodonginfo_delete' },
    exports: { path: EXPORT_TRANSFER_PATH, recordKind: 'transfer', title: '调动记录', action: 'diaodonginfo' },
    printKind: 'transfer',
    table: 'diaodonginfo_table'
  },
  resign: {
    title: '人员离职记录',
    list: listResignInfo,
    query: { searchMode: '1', bid: '', name: '' },
    columns: [
      ...BASE_COLS, col('resignDate', '离职日期'), col('beforeDepartment', '离职前部门', 140), col('beforePosition', '离职前职务'),
      col('beforeProfessional', '离职前职称'), col('beforeJobtitle', '离职前岗位'), col('beforeTrade', '离职前工种'), col('remark', '离职原因', 140)
    ],
    open: 'lizhiInfo',
    remove: { call: delResignInfo, named: '姓名', field: 'name', unit: '条离职记录', item: '离职记录', action: 'lizhiinfo_delete' },
    exports: { path: EXPORT_RESIGN_PATH, recordKind: 'resign', title: '离职记录', action: 'lizhiInfo' },
    printKind: 'resign',
    table: 'lizhiinfo_table'
  },
  history: {
    title: '离职人员历史',
    list: listBaseInfo,
    query: { seachModle: '1', sflz: true, bid: '', name: '' },
    columns: [...BASE_COLS, col('sex', '性别', 70), col('department', '部门', 140), col('position', '职务'), col('employDate', '入职时间'), col('codeId', '身份证号', 170)],
    open: 'lizhiHistory',
    remove: { call: delBaseInfo, named: '姓名', field: 'name', unit: '条离职人员档案', action: 'lizhiHistory_delete' },
    exports: { path: EXPORT_PATH, recordKind: 'baseinfo', title: '离职人员档案', action: 'lizhiHistory' },
    printKind: 'baseinfo'
  }
}
