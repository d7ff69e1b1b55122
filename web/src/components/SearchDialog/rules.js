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
export function searchKeys(spec) {
  return [...spec.fields.flatMap(keysOf), spec.mode.key]
}

// The dialog's keys with their blank values (numbers null): what a reset of the list goes back
// to; the request layer leaves blank keys out.
export function blankSearch(spec) {
  const blank = {}
  for (const f of spec.fields) for (const k of keysOf(f)) blank[k] = f.number ? null : ''
  blank[spec.mode.key] = spec.mode.fuzzy
  return blank
}

// The dialog's form from the list's current query.
export function searchForm(spec, query = {}) {
  const form = blankSearch(spec)
  for (const f of spec.fields) {
    for (const k of keysOf(f)) {
      const v = query[k]
      if (v === undefined || v === null || v === '') continue
      form[k] = f.number ? Number(v) : String(v)
    }
  }
  if (query[spec.mode.key] === spec.mode.exact) form[spec.mode.key] = spec.mode.exact
  return form
}

// The query values of a filled form: texts trimmed, a date range only with both ends, numbers
// only where they read as numbers, the mode either fuzzy or exact.
export function searchValues(spec, form) {
  const out = blankSearch(spec)
  for (const f of spec.fields) {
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
  out[spec.mode.key] = form[spec.mode.key] === spec.mode.exact ? spec.mode.exact : spec.mode.fuzzy
  return out
}

// A field's label: the display title of its column when the page has one.
export function searchLabel(f, titles = {}) {
  return titles[f.title || f.key] || f.label
}
