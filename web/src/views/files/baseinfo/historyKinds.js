import {
  listTransferInfo, delTransferInfo, listResignInfo, delResignInfo, listBaseInfo, delBaseInfo,
  EXPORT_TRANSFER_PATH, EXPORT_RESIGN_PATH, EXPORT_PATH
} from '@/api/rsda/baseinfo'
import { BASE_SEARCH, TRANSFER_SEARCH, RESIGN_SEARCH } from './searchKinds'

// The three lists behind the personnel page: transfers, resignations and the resigned persons'
// history, each with its column table, filters, search, pre-check words, deletion and export.
export const HISTORY_KINDS = {
  transfer: {
    title: '人员调动记录',
    tName: 'transferInfo',
    list: listTransferInfo,
    query: { bid: '', name: '' },
    search: TRANSFER_SEARCH,
    open: 'diaodonginfo',
    table: 'diaodonginfo_table',
    remove: { call: delTransferInfo, named: '姓名', field: 'name', unit: '条调动记录', item: '调动记录', action: 'diaodonginfo_delete' },
    exports: { path: EXPORT_TRANSFER_PATH, recordKind: 'transfer', title: '调动记录', action: 'diaodonginfo' },
    printKind: 'transfer'
  },
  resign: {
    title: '人员离职记录',
    tName: 'resignInfo',
    list: listResignInfo,
    query: { bid: '', name: '' },
    search: RESIGN_SEARCH,
    open: 'lizhiInfo',
    table: 'lizhiinfo_table',
    remove: { call: delResignInfo, named: '姓名', field: 'name', unit: '条离职记录', item: '离职记录', action: 'lizhiinfo_delete' },
    exports: { path: EXPORT_RESIGN_PATH, recordKind: 'resign', title: '离职记录', action: 'lizhiInfo' },
    printKind: 'resign'
  },
  // resigned persons are personnel records: their columns are those of the personnel list
  history: {
    title: '离职人员历史',
    tName: 'baseinfo',
    list: listBaseInfo,
    query: { bid: '', name: '', sflz: true },
    search: BASE_SEARCH,
    open: 'lizhiHistory',
    remove: { call: delBaseInfo, named: '姓名', field: 'name', unit: '条离职人员档案', action: 'lizhiHistory_delete' },
    exports: { path: EXPORT_PATH, recordKind: 'baseinfo', title: '离职人员档案', action: 'lizhiHistory' },
    printKind: 'baseinfo'
  }
}
