// The descriptor of a record kind page, read by RecordKindPage, RecordFormDialog and
// RecordSearchDialog (as DictionaryPage reads a dictionary's key). What a kind gives:
//
//   key          the kind in RECORD_KINDS (routes and permission strings)
//   api          recordKindApi(key, extras): the seven routes and the kind's own
//   title        the record's name: dialog titles, export file and template names
//   tName        the column settings table;  printKind / printTitle  the printout
//   exportKind   the export file's prefix ("leave" gives leave_<ms>.xlsx)
//   person       true for a per-person kind: the person picker fills `bid` and `name`
//   search       filters: { field, label, type: 'text' | 'select' | 'date' | 'number',
//                options, begin, end (range keys, else field + "Begin" / "End"), quick }
//                (quick ones stand on the page, all of them in the search dialog)
//   exactMatch   the `seachModle` value of exact matching ("0" unless given; "1" is substring)
//   form         dialog fields: { field, label, type: 'text' | 'textarea' | 'date' |
//                'datetime' | 'decimal' | 'integer' | 'flag' | 'select' | 'readonly',
//                options, span, local (shown, never sent), editOnly, addOnly }
//   rules        the dialog's validation rules
//   remove       { named, field }: how the delete question names one row
//   pictures     null, or { upload (path), list(id), remove(id), label, listType, accept,
//                download (offer stored files as downloads) }
//   actions      further toolbar actions over the ticked rows: { key, label, icon, type,
//                permission (the pre-check's last word), run(targets, page), selection
//                (false: the action needs no ticked row) }
//   cells        { field: (value) => text }: cells shown otherwise than the frame does
//   start(page)  run once when the page opens, before the first list
//   hooks        dialog hooks: opened(ctx), personChosen(person, ctx), prepare(body, ctx),
//                saved(body, ctx); ctx = { form, detail, editing, info, options (of open) }
import { permissionPrefix } from '@/api/rsda/recordKind'

export function defineRecordKind(d) {
  return {
    person: true,
    search: [],
    form: [],
    rules: {},
    remove: { named: '姓名', field: 'name' },
    pictures: null,
    actions: [],
    cells: {},
    hooks: {},
    exportKind: d.key,
    printTitle: d.title,
    ...d,
    permission: permissionPrefix(d.key)
  }
}

// A required field's rule.
export const required = (message) => [{ required: true, message, trigger: 'change' }]

// The keys a filter travels in: one key, or the two ends of a range.
export function filterKeys(f) {
  if (f.type === 'date' || f.type === 'number') {
    return [f.begin || f.field + 'Begin', f.end || f.field + 'End']
  }
  return [f.field]
}

// The kind's filters as the descriptor of the shared search dialog (components/SearchDialog):
// a range labelled by its field's column title, `seachModle` "1" substring, `exactMatch` ("0"
// unless the kind names another) exact.
export function searchDescriptor(kind) {
  return {
    title: kind.title + '查询',
    mode: { key: 'seachModle', fuzzy: '1', exact: kind.exactMatch || '0' },
    fields: kind.search.map((f) => {
      if (f.type === 'date' || f.type === 'number') return { keys: filterKeys(f), label: f.label, title: f.field, [f.type]: true }
      return f.type === 'select' ? { key: f.field, label: f.label, options: f.options } : { key: f.field, label: f.label }
    })
  }
}

// The list query's filters with their blank values (substring matching).
export function blankQuery(kind) {
  const q = { seachModle: '1' }
  for (const f of kind.search) for (const k of filterKeys(f)) q[k] = ''
  return q
}

// The body of a save: the record as read with the form over it (an update writes every column,
// so what the form does not show travels back unchanged), without the dialog's own fields.
// Empty dates and numbers go as null (the server's zero value), never as "".
const NULL_WHEN_EMPTY = ['date', 'datetime', 'decimal', 'integer']
export function saveBody(kind, detail, form) {
  const body = { ...(detail || {}), ...form }
  for (const f of kind.form) {
    if (f.local) delete body[f.field]
    else if (NULL_WHEN_EMPTY.includes(f.type) && body[f.field] === '') body[f.field] = null
  }
  return body
}

// A blank form of the kind (what an add starts from).
export function emptyForm(kind) {
  const form = { id: undefined }
  if (kind.person) Object.assign(form, { bid: '', name: '' })
  for (const f of kind.form) {
    if (f.editOnly) continue
    if (f.type === 'flag') form[f.field] = false
    else if (NULL_WHEN_EMPTY.includes(f.type)) form[f.field] = null
    else form[f.field] = ''
  }
  return form
}

// Of a record's pictures: the new uploads to send with it (the stored ones are the record's
// already), and the stored rows the dialog removed, to delete once the record is saved.
export function pictureChanges(storedItems, fileList) {
  const storedUrls = new Set(storedItems.map((f) => f.url))
  const kept = new Set((fileList || []).map((f) => f.url))
  return {
    uploads: (fileList || []).filter((f) => !storedUrls.has(f.url)),
    removed: storedItems.filter((f) => !kept.has(f.url)).map((f) => f.uid)
  }
}
