// The role editor hides two entries from its menu tree and always sends their ids.
export const HIDDEN_MENU_NAMES = ['我的消息', '菜单管理']

export function hiddenMenuIds(tree) {
  const out = []
  const walk = (nodes) => {
    for (const n of nodes || []) {
      if (HIDDEN_MENU_NAMES.includes(n.label)) out.push(n.id)
      walk(n.children)
    }
  }
  walk(tree)
  return out
}

export function withoutHiddenMenus(tree) {
  return (tree || [])
    .filter((n) => !HIDDEN_MENU_NAMES.includes(n.label))
    .map((n) => (n.children ? { ...n, children: withoutHiddenMenus(n.children) } : n))
}

// The ids a role saves: the ticked ones, the half-ticked parents when ticks are linked, and the
// hidden entries.
export function menuIdsToSave(checked, halfChecked, linked, hiddenIds) {
  const ids = linked ? [...checked, ...halfChecked] : [...checked]
  for (const id of hiddenIds) if (!ids.includes(id)) ids.push(id)
  return ids
}
