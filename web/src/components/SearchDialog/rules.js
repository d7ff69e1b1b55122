// The search dialog of a record list, driven by a descriptor:
//   { title, mode: { key, fuzzy, exact }, fields: [...] }
// where a field is one of
//   { key, label }                          a text filter
//   { key, label, options: [...] }          a choice of fixed texts
//   { key, label, pick }                    a text that a picker can fill (PickInput's kind)
//   { keys: [begin, end], label, date }     a date range (both ends or neither)
//   { keys: [begin, end], label, number }   a number range (each end by itself)
// `title` of a field names the column whose display title labels it (default: its key).

const keysOf = (f) => f.keys || [f.key]

// Every query key the dialog owns, the mode's key included.
export function searchKeys(descriptor) {
  return [...descriptor.fields.flatMap(keysOf), descriptor.mode.key]
}

// The dialog's keys with their blank values (numbers null): what a reset of the list goes back
// to; the request layer leaves blank keys out.
export function blankSearch(descriptor) {
  const blank = {}
  for (const f of descriptor.fields) for (const k of keysOf(f)) blank[k] = f.number ? null : ''
  blank[descriptor.mode.key] = descriptor.mode.fuzzy
  return blank
}

// The dialog's form from the list's current query.
export function searchForm(descriptor, query = {}) {
  const form = blankSearch(descriptor)
  for (const f of descriptor.fields) {
    for (const k of keysOf(f)) {
      const v = query[k]
      if (v === undefined || v === null || v === '') continue
      form[k] = f.number ? Number(v) : String(v)
    }
  }
  const { mode } = descriptor
  if (query[mode.key] === mode.exact) form[mode.key] = mode.exact
  return form
}

// The query values of a filled form: texts trimmed, a date range only with both ends, numbers
// only where they read as numbers, the mode either fuzzy or exact.
export function searchValues(descriptor, form) {
  const out = blankSearch(descriptor)
  for (const f of descriptor.fields) {
    if (f.date) {
      const [b, e] = f.keys.map((k) => String(form[k] || '').trim())
      if (b && e) Object.assign(out, { [f.keys[0]]: b, [f.keys[1]]: e })
    } else if (f.number) {
      for (const k of f.keys) {
        const v = form[k]
        if (v !== '' && v !== null && v !== undefined && Number.isFinite(Number(v))) out[k] = Number(v)
      }
    } else {
      out[f.key] = String(form[f.key] ?? '').trim()
    }
  }
  const { mode } = descriptor
  out[mode.key] = form[mode.key] === mode.exact ? mode.exact : mode.fuzzy
  return out
}

// A field's label: the display title of its column when the page has one.
export function searchLabel(f, titles = {}) {
  return titles[f.title || f.key] || f.label
}
