import { ElMessage } from 'element-plus'
import { useRecordPage } from '@/composables/useRecordPage'

// The record-page frame for a list with fixed columns (the renewal and termination lists), with
// the search dialog's values taken into the query.
export function useLaborList({ columns, ...options }) {
  const page = useRecordPage(options)
  page.columns.value = columns
  function onSearch(values) {
    Object.assign(page.queryParams, values)
    page.handleQuery()
  }
  return { ...page, onSearch }
}

// Tells the user why an action does not go on.
export function refuse(text) {
  ElMessage.warning(text)
  return false
}
