// Transfers and resignations of one or several persons. The old posts come from a fresh read
// of each person when the dialog opens (the list row may be stale, and the old value is what an
// undo puts back). A new post left empty keeps the old one; texts are sent trimmed.

export const POSTS = ['department', 'professional', 'position', 'jobtitle', 'trade']
const cap = (s) => s[0].toUpperCase() + s.slice(1)
const trimmed = (v) => String(v ?? '').trim()

export function transferOf(person, form) {
  const t = { bid: person.bid, transferDate: form.transferDate, remark: trimmed(form.remark) }
  for (const p of POSTS) {
    const wanted = trimmed(form[p])
    t['old' + cap(p)] = person[p] || ''
    t['new' + cap(p)] = wanted || person[p] || ''
  }
  return t
}

export function resignOf(person, form) {
  const r = { bid: person.bid, name: person.name, resignDate: form.resignDate, remark: trimmed(form.remark) }
  for (const p of POSTS) r['before' + cap(p)] = person[p] || ''
  return r
}
