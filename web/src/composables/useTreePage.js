import { ref, reactive, nextTick } from 'vue'
import { handleTree } from '@/utils/tree'
import { confirmThen, removeText, useLoader } from './useListPage'

// The frame of the tree pages (departments, menus): the flat list nested by id and parent id,
// the filters, expanding and collapsing, and deleting one row after a confirmation.
//   list(query)  answering { data: flat rows }
//   query        the filters with their blank values
//   idKey        the rows' id field
//   remove       { call(id), named, field, item }
export function useTreePage({ list, query = {}, idKey, remove }) {
  const showSearch = ref(true)
  const rows = ref([])
  const queryParams = reactive({ ...query })
  const isExpandAll = ref(false)
  const refreshTable = ref(true)
  // Rows opened by hand (ids as text), kept across reloads.
  const expandedKeys = ref([])

  const { loading, load: getList } = useLoader(async () => {
    const res = await list(queryParams)
    rows.value = handleTree(res.data || [], idKey)
  })

  function resetQuery() {
    Object.assign(queryParams, query)
    return getList()
  }

  function onExpand(row, expanded) {
    const key = String(row[idKey])
    const set = new Set(expandedKeys.value)
    if (expanded) set.add(key)
    else set.delete(key)
    expandedKeys.value = [...set]
  }

  // The table is built anew so that its default expansion applies to every row.
  function toggleExpandAll() {
    refreshTable.value = false
    isExpandAll.value = !isExpandAll.value
    expandedKeys.value = []
    nextTick(() => (refreshTable.value = true))
  }

  function handleDelete(row) {
    return confirmThen(removeText([row], remove), () => remove.call(row[idKey]), '删除成功', getList)
  }

  return { loading, showSearch, rows, queryParams, isExpandAll, refreshTable, expandedKeys, getList, resetQuery, onExpand, toggleExpandAll, handleDelete }
}
