// The add/edit form of a person. An edit starts from the full record and sends every field of it
// back: the update writes all columns, so a field the form does not show (hidden by the column
// settings, the photo path, the creator) must travel unchanged. The photo is kept as the
// server's path; the page shows it under the base address and never sends that address.

// The fields the dialog shows, in order; `kind` picks the input.
export const FORM_FIELDS = [
  ['bid', '人员编号'], ['name', '姓名'], ['cym', '曾用名'], ['sex', '性别', 'sex'],
  ['nation', '民族', 'pick'], ['birthDate', '出生日期', 'date'], ['codeId', '身份证号'],
  ['nativePlace', '籍贯'], ['political', '政治面貌', 'pick'], ['politicalDate', '入党时间', 'date'],
  ['marriage', '婚姻状况', 'pick'], ['educational', '文化程度', 'pick'], ['major', '所学专业', 'pick'],
  ['school', '毕业学校'], ['bysj', '毕业时间', 'date'], ['mobile', '联系电话'], ['address', '家庭住址'],
  ['department', '部门', 'dept'], ['position', '职务', 'pick'], ['trade', '工种', 'pick'],
  ['professional', '职称', 'pick'], ['jobtitle', '岗位', 'pick'], ['jobDate', '参加工作时间', 'date'],
  ['employDate', '入职时间', 'date'], ['hksfgk', '户口是否挂靠', 'flag'], ['dah', '档案号']
].map(([field, label, kind = 'text']) => ({ field, label, kind }))

// A blank person (what an add starts from).
export function emptyPerson() {
  const p = { id: undefined, avatar: '' }
  for (const f of FORM_FIELDS) p[f.field] = f.kind === 'flag' ? false : ''
  return p
}

// The photo path to keep from what the form holds: a stored path stays; a shown address under
// the base address goes back to its path; an "http..." reference elsewhere is taken by its
// path part, which is the form the server stores.
export function avatarPath(value, baseUrl = '') {
  const text = String(value || '')
  if (!text) return ''
  const base = String(baseUrl || '').replace(/\/+$/, '')
  if (base && text.startsWith(base + '/')) return text.slice(base.length)
  if (/^https?:\/\//i.test(text)) {
    try {
      const u = new URL(text)
      return u.pathname.replace(/^\/api(?=\/)/, '')
    } catch {
      return ''
    }
  }
  return text
}

// The body of an update: the full record as read, with the form's values over it.
export function updateBody(detail, form, baseUrl = '') {
  const body = { ...(detail || {}), ...form }
  body.avatar = avatarPath(body.avatar, baseUrl)
  return body
}

// The question before the seniority recomputation, which covers active and resigned persons.
export function seniorityQuestion(active, resigned) {
  const n = (Number(active) || 0) + (Number(resigned) || 0)
  return `确认要重新计算并更新所有人员（共 ${n} 人，其中离职人员 ${Number(resigned) || 0} 人）的工龄吗？`
}
