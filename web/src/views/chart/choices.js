// The statistics the charts page offers: these personnel fields, in this order, when the
// column settings give them a title, then the age bands.
export const STAT_FIELDS = [
  'sex', 'nation', 'political', 'marriage', 'educational', 'major', 'department', 'trade',
  'professional', 'position', 'jobtitle', 'hksfgk', 'gl', 'bdwgl'
]
export const AGE_CHOICE = { type: 'nl', label: '按 年龄' }

// `columns`: the column settings rows of the personnel table ({ fieldName, fName }).
export function statChoices(columns) {
  const titles = new Map()
  for (const c of Array.isArray(columns) ? columns : []) {
    const title = c && typeof c.fName === 'string' ? c.fName.trim() : ''
    if (c && title && !titles.has(c.fieldName)) titles.set(c.fieldName, title)
  }
  return [
    ...STAT_FIELDS.filter((f) => titles.has(f)).map((f) => ({ type: f, label: '按 ' + titles.get(f) })),
    AGE_CHOICE
  ]
}
