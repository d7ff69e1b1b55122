export const TOP_DEPARTMENT_ID = 100
export const TOP_REFUSED = '【部门列表】为系统默认，不能被选择！'

// The department path a personnel record stores: the names from the department directly below
// the top department down to the chosen one, joined by "/".
export function departmentPath(tree, id) {
  const path = []
  const walk = (nodes, trail) => {
    for (const n of nodes || []) {
      const here = [...trail, n]
      if (n.id === id) {
        path.push(...here)
        return true
      }
      if (walk(n.children, here)) return true
    }
    return false
  }
  walk(tree, [])
  if (!path.length) return ''
  const names = path.filter((n) => n.id !== TOP_DEPARTMENT_ID).map((n) => n.label)
  return names.join('/')
}
