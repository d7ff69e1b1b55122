// Nests flat rows into a tree by id and parent id; rows whose parent is absent become roots.
export function handleTree(data, id = 'id', parentId = 'parentId', children = 'children') {
  const byId = new Map()
  const roots = []
  for (const row of data || []) byId.set(row[id], { ...row, [children]: [] })
  for (const row of data || []) {
    const node = byId.get(row[id])
    const parent = byId.get(row[parentId])
    if (parent && parent !== node) parent[children].push(node)
    else roots.push(node)
  }
  return roots
}

// The path of labels from the node with `id` up to the root, root first; [] when absent.
export function labelPath(nodes, id, label = 'label', children = 'children') {
  for (const node of nodes || []) {
    if (node.id === id) return [node[label]]
    const below = labelPath(node[children], id, label, children)
    if (below.length) return [node[label], ...below]
  }
  return []
}
