import { ref } from 'vue'
import { ElMessage, ElMessageBox } from 'element-plus'
import { useListPage, confirmThen } from './useListPage'

// The frame of the two log pages on top of useListPage: a list sorted by one of two columns
// (newest first to begin with), a date range of whole days, deleting ticked rows, emptying the
// log and deleting what is older than a number of days.
//   timeField   the time column's field ("loginTime"): the range filter and the first order
//   noun        what the log is called in the questions ("登录日志")
//   clean()     empties the log;  cleanHistory(days) deletes the rows older than `days` days
// The other options are useListPage's.

export const SORT_FIRST = 'descending'

// The order parameters of a table's sort change; no order goes back to the newest first.
export function sortParams({ prop, order } = {}, timeField) {
  if (!prop || (order !== 'ascending' && order !== 'descending')) return { orderByColumn: timeField, isAsc: SORT_FIRST }
  return { orderByColumn: prop, isAsc: order }
}

// The number of days to keep, as typed: a whole number of at least 1, else null.
export function keepDays(text) {
  const t = String(text === undefined || text === null ? '' : text).trim()
  return /^[1-9]\d{0,5}$/.test(t) ? Number(t) : null
}

export function useLogPage({ timeField, noun, clean, cleanHistory, query = {}, ...listOptions }) {
  const defaultSort = { prop: timeField, order: SORT_FIRST }
  const page = useListPage({ ...listOptions, query: { ...query, ...sortParams({}, timeField) } })
  const { queryParams, getList, allowed } = page
  const tableRef = ref(null) // the page's table (ref="tableRef"), whose arrows a reset puts back

  // A change to the order it already has (the table put back after a reset) asks nothing.
  function onSortChange(column) {
    const next = sortParams(column, timeField)
    if (next.orderByColumn === queryParams.orderByColumn && next.isAsc === queryParams.isAsc) return Promise.resolve()
    Object.assign(queryParams, next)
    queryParams.pageNum = 1
    return getList()
  }

  // Blank filters and the newest first again.
  async function resetQuery() {
    await page.resetQuery()
    if (tableRef.value) tableRef.value.sort(defaultSort.prop, defaultSort.order)
  }

  async function handleClean() {
    if (!(await allowed('remove'))) return false
    return confirmThen(`是否确认清空所有${noun}数据项？`, () => clean(), '清空成功', getList)
  }

  async function handleCleanHistory() {
    if (!(await allowed('remove'))) return false
    let value
    try {
      ;({ value } = await ElMessageBox.prompt(`请输入要保留的天数，更早的${noun}将被删除`, '清理历史', {
        confirmButtonText: '确定',
        cancelButtonText: '取消',
        inputPlaceholder: '例如 30',
        inputValidator: (v) => keepDays(v) !== null || '请输入不小于 1 的整数天数'
      }))
    } catch {
      return false
    }
    try {
      await cleanHistory(keepDays(value))
    } catch {
      return false
    }
    ElMessage.success('清理成功')
    getList()
    return true
  }

  return { ...page, tableRef, resetQuery, defaultSort, onSortChange, handleClean, handleCleanHistory }
}
