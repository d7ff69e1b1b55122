import { ref, reactive } from 'vue'
import { ElMessage, ElMessageBox } from 'element-plus'
import { exportPlan } from '@/components/ExportMenu/plan'
import { askPermission } from '@/utils/permission'
import { addDateRange, wholeDays } from '@/utils'
import { download } from '@/utils/request'

// The frame of every list page: query and paging, ticked rows, loading, delete, status switch,
// export and import. A page hands in its list call, its filters and the parts of its texts; the
// rules live here once. `useListPage` is all of it; a page that wants only some parts takes
// `useListQuery`, `useSelection`, `useRemoval`, `useStatusSwitch` or `useListExports` alone.

const CONFIRM = { type: 'warning', confirmButtonText: '确定', cancelButtonText: '取消' }

// Asks `text`, then runs `action`; on success reports `done` and calls `after`. Resolves true
// when the action ran, false when the user cancelled or the action failed.
export function confirmThen(text, action, done, after) {
  return ElMessageBox.confirm(text, '系统提示', CONFIRM)
    .then(() => action())
    .then(() => {
      ElMessage.success(done)
      if (after) after()
      return true
    })
    .catch(() => false)
}

// The delete question: one row is named by `field` under the title `named`, several are counted
// in `unit` ("个角色", "条民族类型数据"); `item` is what one row is called ("数据项" unless given).
export function removeText(targets, { named, field, unit, item = '数据项' }) {
  return targets.length === 1
    ? `是否确认删除${named}为“${targets[0][field]}”的${item}？`
    : `是否确认删除选中的 ${targets.length} ${unit}？`
}

// The server's answer to the pre-check of `action` under `prefix` ("system:role:"); without a
// prefix nothing is checked.
export function permissionCheck(prefix) {
  return (action) => (prefix ? askPermission(prefix + action) : Promise.resolve(true))
}

// A loading flag around `fetch`: on a failure the page keeps what it showed.
export function useLoader(fetch) {
  const loading = ref(false)
  async function load() {
    loading.value = true
    try {
      await fetch()
    } catch {
      /* unchanged */
    } finally {
      loading.value = false
    }
  }
  return { loading, load }
}

// The query, paging and loading of a list.
//   list(query)  the list call, answering { rows, total }
//   query        the filters with their blank values (reset goes back to them)
//   dateRange    { begin, end }: the keys the date range filter travels in; with `wholeDays`
//                the range is of days and goes out from the first 00:00:00 to the last 23:59:59
export function useListQuery({ list, query = {}, dateRange: rangeKeys }) {
  const showSearch = ref(true)
  const rows = ref([])
  const total = ref(0)
  const dateRange = ref([])
  const queryParams = reactive({ pageNum: 1, pageSize: 10, ...query })

  function listQuery() {
    if (!rangeKeys) return { ...queryParams }
    const range = rangeKeys.wholeDays ? wholeDays(dateRange.value) : dateRange.value
    return addDateRange(queryParams, range, rangeKeys.begin, rangeKeys.end)
  }

  const { loading, load: getList } = useLoader(async () => {
    const res = await list(listQuery())
    rows.value = res.rows || []
    total.value = res.total || 0
  })

  // The running number: page offset plus row.
  function rowNumber(i) {
    return (queryParams.pageNum - 1) * queryParams.pageSize + i + 1
  }

  function handleQuery() {
    queryParams.pageNum = 1
    return getList()
  }

  function resetQuery() {
    Object.assign(queryParams, query)
    dateRange.value = []
    return handleQuery()
  }

  return { loading, showSearch, rows, total, dateRange, queryParams, listQuery, getList, rowNumber, handleQuery, resetQuery }
}

// The ticked rows of a table (its selection-change goes to `onSelection`) and the rows an
// action is for.
export function useSelection(idKey = 'id') {
  const ids = ref([])
  const selected = ref([])

  function onSelection(selection) {
    selected.value = selection
    ids.value = selection.map((r) => r[idKey])
  }

  // The rows an action is for: the row it was started on, else the ticked ones.
  function targetsOf(row) {
    return row && row[idKey] ? [row] : selected.value
  }

  function idOf(row) {
    return row && row[idKey] ? row[idKey] : ids.value[0]
  }

  return { ids, selected, onSelection, targetsOf, idOf }
}

// Deleting the row an action was started on or the ticked ones: the page's refusal, the
// pre-check, the question, the call with the ids joined by commas, then `reload`.
//   remove     { call(ids), named, field, unit, item, refuse(targets) -> text or '', action }
//              (action: the pre-check's last word, "remove" unless given)
//   selection  useSelection's parts; allowed: permissionCheck(prefix)
export function useRemoval({ remove, selection, idKey = 'id', allowed, reload }) {
  async function handleDelete(row) {
    const targets = selection.targetsOf(row)
    if (!targets.length) return false
    const refused = remove.refuse ? remove.refuse(targets) : ''
    if (refused) {
      ElMessage.warning(refused)
      return false
    }
    if (!(await allowed(remove.action || 'remove'))) return false
    const joined = targets.map((r) => r[idKey]).join(',')
    return confirmThen(removeText(targets, remove), () => remove.call(joined), '删除成功', reload)
  }

  return { handleDelete }
}

// The status switch of a row ("0" on, "1" off) behind the "edit" pre-check and a question.
//   status  { call(id, status), field, noun }
export function useStatusSwitch({ status, idKey = 'id', allowed }) {
  // For the switch's before-change: true lets the switch move, false keeps it where it was.
  async function handleStatusChange(row) {
    if (!(await allowed('edit'))) return false
    const next = row.status === '0' ? '1' : '0'
    const text = next === '0' ? '启用' : '停用'
    try {
      await ElMessageBox.confirm(`确认要“${text}”“${row[status.field]}”${status.noun}吗？`, '系统提示', CONFIRM)
      await status.call(row[idKey], next)
      ElMessage.success(text + '成功')
      return true
    } catch {
      return false
    }
  }

  return { handleStatusChange }
}

// Export (all, the ticked rows or the page, as ExportMenu asks), the import template and the
// import dialog (ref="importRef", which reloads the list through its done event).
//   exports    { path, recordKind, title, templateTitle, action ("export" unless given) }
//   listQuery  the list's filters; ids, rows: the ticked ids and the shown rows (refs)
export function useListExports({ exports, listQuery, ids, rows, allowed }) {
  const importRef = ref(null)

  function downloadTemplate() {
    const plan = exportPlan('template', { title: exports.templateTitle })
    download(exports.path, plan.params, plan.filename)
  }

  async function handleExport(kind) {
    if (kind === 'template') return downloadTemplate()
    const plan = exportPlan(kind, {
      query: listQuery(),
      ids: ids.value,
      recordKind: exports.recordKind,
      title: exports.title,
      rows: rows.value
    })
    if (plan.refused) {
      ElMessage.warning(plan.refused)
      return
    }
    if (!(await allowed(exports.action || 'export'))) return
    download(exports.path, plan.params, plan.filename)
  }

  async function handleImport() {
    if (!(await allowed('import'))) return
    importRef.value.open()
  }

  return { importRef, handleExport, downloadTemplate, handleImport }
}

// The whole frame of a list page, the parts above together.
// Options: those of useListQuery, useRemoval, useStatusSwitch and useListExports, and
//   idKey        the rows' id field
//   permission   prefix of the server pre-checks ("system:user:"); none: no pre-check
export function useListPage({ list, query, dateRange, idKey = 'id', permission, remove, status, exports }) {
  const allowed = permissionCheck(permission)
  const listing = useListQuery({ list, query, dateRange })
  const selection = useSelection(idKey)
  return {
    ...listing,
    ...selection,
    allowed,
    ...useRemoval({ remove, selection, idKey, allowed, reload: listing.getList }),
    ...useStatusSwitch({ status, idKey, allowed }),
    ...useListExports({ exports, listQuery: listing.listQuery, ids: selection.ids, rows: listing.rows, allowed })
  }
}
