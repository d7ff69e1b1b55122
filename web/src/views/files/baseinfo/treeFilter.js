// The classification tree of the personnel page: root "所有人员" (level 1), the twelve branch
// headings (level 2), their leaves (level 3) and, under the department branch, sub-departments
// further down. Node ids are not unique across branches (department nodes carry dept_ids, the
// dictionary leaves carry branch * 100 + index), so a click is read from the node's place in
// the tree, never from its id.

// Branch id -> the list filter it sets.
export const BRANCH_FIELDS = {
  1: 'department',
  2: 'position',
  3: 'trade',
  4: 'professional',
  5: 'jobtitle',
  6: 'educational',
  7: 'major',
  8: 'political',
  9: 'marriage',
  10: 'nation',
  11: 'hksfgk',
  12: 'sex'
}

export const TREE_FILTER_KEYS = Object.values(BRANCH_FIELDS)

// The tree with a unique `key` per node: "root", "b<branch>" for a heading, "<branch>-<id>"
// below it.
export function keyedTree(roots) {
  const walk = (node, branch, depth) => {
    const key = depth === 0 ? 'root' : depth === 1 ? `b${node.id}` : `${branch}-${node.id}`
    const nextBranch = depth === 1 ? node.id : branch
    return {
      ...node,
      key,
      branch: nextBranch,
      children: (node.children || []).map((c) => walk(c, nextBranch, depth + 1))
    }
  }
  return (roots || []).map((r) => walk(r, 0, 0))
}

// The filter of a click, given the path of node data from the root down to the clicked node:
//   { reset: true }                                    root or heading: everyone
//   { field, value, seachModle: '1' }                  a department: substring match
//   { field, value, seachModle: '0' }                  a leaf of branches 2-12: exact match
export function treeFilter(path) {
  if (!Array.isArray(path) || path.length <= 2) return { reset: true }
  const branch = Number(path[1].id)
  const field = BRANCH_FIELDS[branch]
  const node = path[path.length - 1]
  if (!field) return { reset: true }
  if (branch === 1) {
    const value = path.length === 3 ? node.label : `${path[path.length - 2].label}/${node.label}`
    return { field, value, seachModle: '1' }
  }
  return { field, value: node.label, seachModle: '0' }
}

// The data path of an element-plus tree node (node.parent up to the invisible top).
export function nodePath(node) {
  const path = []
  for (let n = node; n && n.level > 0; n = n.parent) path.unshift(n.data)
  return path
}

// The tree panel's share of the page in per cent: the base settings' `leftWidth`, 16 when the
// reply has none (or one that leaves no room for either side).
export const DEFAULT_TREE_WIDTH = 16
export function treeWidth(reply) {
  const w = Number(reply && reply.data && reply.data.leftWidth)
  return w > 0 && w < 100 ? w : DEFAULT_TREE_WIDTH
}
