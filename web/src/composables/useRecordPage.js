import { ref, computed } from 'vue'
import { ElMessage } from 'element-plus'
import { useListPage } from './useListPage'
import { listCustomNoPermission } from '@/api/system/custom'
import { loadPrintSettings, printRows } from '@/utils/printSettings'

// The frame of a record page (files/*) over the list-page frame: the columns the column
// display settings give for the page's table (title, order, shown, alignment, width), the
// column settings dialog (ref="editTableRef", reloads the columns on `changed`), printing of
// the current page or the ticked rows (ref="printRef", a PrintSettingsDialog under the page's
// print kind) and double-click to edit. Pre-checks go under `permission` ("files:baseinfo:").
//
// Options besides those of useListPage:
//   tName       the fieldshow table name ("baseinfo")
//   printKind   the print settings kind ("baseinfo", "transfer", ...)
//   printTitle  the printout's title
//   edit(row)   what a double-click opens
//   tableAction the column settings' pre-check word ("table" unless given)
//   cells       { field: (value) => text }: cells shown otherwise than cellText (table and print)
//   dialog      a ref to the add/edit dialog (open() adds, open(id) edits): gives handleAdd and
//               handleUpdate behind the "add" and "edit" pre-checks, and double-click edits
//
// The search slot: a search dialog (ref="searchRef", components/SearchDialog) opened with
// `openSearch()` from the current query; its `search` event goes to `applySearch`, which sets
// its keys on the query and lists from page 1. `titles` maps each field to its column title.

// A cell of a record table: dates as YYYY-MM-DD, flags as "是"/"否".
export function cellText(value) {
  if (value === null || value === undefined) return ''
  if (typeof value === 'boolean') return value ? '是' : '否'
  const text = String(value)
  if (/^\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2})?.*)?$/.test(text)) return text.slice(0, 10)
  return text
}

// The fieldshow rows as table columns, in their stored order; hidden ones left out.
export function recordColumns(rows) {
  return (Array.isArray(rows) ? rows : [])
    .filter((r) => r && r.fieldName)
    .slice()
    .sort((a, b) => (Number(a.indexId) || 0) - (Number(b.indexId) || 0))
    .map((r) => ({
      field: r.fieldName,
      title: r.fName || r.fieldName,
      show: r.isShow !== false,
      align: ['left', 'right', 'center'].includes(r.align) ? r.align : 'center',
      width: Number(r.fWidth) >= 10 ? Number(r.fWidth) : 100
    }))
}

export function useRecordPage({ tName, printKind, printTitle = '', edit, dialog, cells = {}, tableAction = 'table', ...listOptions }) {
  const page = useListPage(listOptions)
  const columns = ref([])
  const editTableRef = ref(null)
  const printRef = ref(null)
  const searchRef = ref(null)
  const shownColumns = computed(() => columns.value.filter((c) => c.show))
  const titles = computed(() => Object.fromEntries(columns.value.map((c) => [c.field, c.title])))
  let printTargets = []
  const cellOf = (field, value) => (cells[field] ? cells[field](value) : cellText(value))

  async function loadColumns() {
    try {
      const res = await listCustomNoPermission(tName)
      columns.value = recordColumns(res.data)
    } catch {
      /* the page keeps its columns */
    }
  }

  async function openColumnSettings() {
    if (!(await page.allowed(tableAction))) return
    editTableRef.value.open()
  }

  // `which` is "page" (the rows shown) or "selected" (the ticked rows, refused when none).
  async function handlePrint(which) {
    const rows = which === 'selected' ? page.selected.value : page.rows.value
    if (!rows.length) {
      ElMessage.warning(which === 'selected' ? '请先选择要打印的数据！' : '表格内没有可打印的数据！')
      return
    }
    if (!(await page.allowed('print'))) return
    printTargets = rows
    printRef.value.open()
  }

  function printColumns() {
    return shownColumns.value.map((c) => ({ field: c.field, title: c.title, width: c.width }))
  }

  // The print settings dialog's `saved`: print with them.
  function onPrintSettings(settings) {
    const shaped = printTargets.map((r) => {
      const out = {}
      for (const c of columns.value) out[c.field] = cellOf(c.field, r[c.field])
      return out
    })
    printRows(settings, shaped, { title: printTitle })
  }

  // Print without the dialog, with what this browser keeps for the kind.
  function printWithStored(rows) {
    printTargets = rows
    onPrintSettings(loadPrintSettings(printKind, printColumns()))
  }

  function openSearch() {
    searchRef.value.open({ ...page.queryParams })
  }

  function applySearch(values) {
    Object.assign(page.queryParams, values)
    return page.handleQuery()
  }

  async function handleAdd() {
    if (!(await page.allowed('add'))) return
    dialog.value.open()
  }

  async function handleUpdate(row) {
    const id = page.idOf(row)
    if (!id) return
    if (!(await page.allowed('edit'))) return
    dialog.value.open(id)
  }

  function onRowDblclick(row) {
    if (edit) edit(row)
    else if (dialog) handleUpdate(row)
  }

  return {
    ...page, columns, shownColumns, titles, editTableRef, printRef, searchRef, loadColumns, openColumnSettings,
    handlePrint, printColumns, onPrintSettings, printWithStored, openSearch, applySearch, onRowDblclick, printKind,
    handleAdd, handleUpdate, cellOf
  }
}
