// The request of each of a list page's three downloads. `query` is the list query (paging and
// filters), `ids` the ticked row ids, `kind` the record kind, `title` the record's name.
export function exportPlan(kind, { query, ids, recordKind, title, rows, now = Date.now() }) {
  if (kind === 'template') {
    return { params: { isTemplate: true }, filename: `${title}导入模板.xlsx` }
  }
  if (!rows || rows.length === 0) return { refused: `表格内没有可导出的${title}数据！` }
  const filename = `${recordKind}_${now}.xlsx`
  if (kind === 'page') return { params: { ...query, isTemplate: false }, filename }
  return {
    params: { ...query, isTemplate: false, selections: ids && ids.length ? ids.join(',') : 'all' },
    filename
  }
}
