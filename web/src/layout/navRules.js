// The layout with both menus: the top bar lists the top-level entries of the menu tree and the
// side menu the children of one of them. Pure functions of the top-menu copy of the routes.
import { isHttp } from '@/store/modules/routeBuilder'

const shown = (r) => r && !r.hidden
const visibleChildren = (r) => (Array.isArray(r.children) ? r.children.filter(shown) : [])

export function joinPath(base, path) {
  if (!path) return base || '/'
  if (isHttp(path) || path.startsWith('/')) return path
  return `${base || ''}/${path}`.replace(/\/+/g, '/')
}

// One entry per top-level row, with its address: a directory keeps its children (their paths
// made absolute), a row that only wraps a single page (a top-level page: "/" holding the page)
// becomes that page, as the side menu shows it too.
export function topEntries(routes) {
  const out = []
  for (const r of routes || []) {
    if (!shown(r)) continue
    const kids = visibleChildren(r)
    const only = kids.length === 1 && !r.alwaysShow && visibleChildren(kids[0]).length === 0 ? kids[0] : null
    const page = only || (kids.length === 0 ? r : null)
    if (page) {
      const meta = page.meta || {}
      out.push({
        path: only ? joinPath(r.path, only.path) : r.path,
        title: meta.title || '',
        icon: meta.icon || (r.meta && r.meta.icon) || '',
        query: page.query,
        children: []
      })
    } else {
      out.push({
        path: r.path,
        title: (r.meta && r.meta.title) || '',
        icon: (r.meta && r.meta.icon) || '',
        children: kids.map((k) => ({ ...k, path: joinPath(r.path, k.path) }))
      })
    }
  }
  return out
}

const within = (path, base) => !isHttp(base) && (path === base || path.startsWith(base.endsWith('/') ? base : base + '/'))

// The entry a route path belongs to: the longest entry address it lies under.
export function entryOf(entries, path) {
  let best = null
  for (const e of entries || []) {
    if (within(path, e.path) && (!best || e.path.length > best.path.length)) best = e
  }
  return best
}

// The directory whose children the side menu shows for a route path: the one the path lies
// under; for a path under none (the home page, the personal centre, a top-level page) the one
// shown before, else the first directory.
export function sideDirectory(entries, path, previous) {
  const dirs = (entries || []).filter((e) => e.children.length)
  const owner = entryOf(dirs, path)
  if (owner) return owner.path
  if (previous && dirs.some((e) => e.path === previous)) return previous
  return dirs.length ? dirs[0].path : ''
}

export function sideRoutes(entries, dirPath) {
  const dir = (entries || []).find((e) => e.path === dirPath && e.children.length)
  return dir ? dir.children : []
}

function parseQuery(query) {
  if (!query) return undefined
  try {
    return JSON.parse(query)
  } catch {
    return undefined
  }
}

// The first page below a route (depth first, skipping hidden rows and outside addresses), as a
// router location; null when there is none.
export function firstPage(route, base = '') {
  const path = joinPath(base, route.path)
  if (isHttp(path)) return null
  const kids = visibleChildren(route)
  if (!kids.length) {
    const query = parseQuery(route.query)
    return query ? { path, query } : { path }
  }
  for (const k of kids) {
    const found = firstPage(k, path)
    if (found) return found
  }
  return null
}

// What choosing a top entry does: open an outside address, show a directory's children in the
// side menu and open its first page, or go to the page.
export function topChoice(entry) {
  if (!entry) return { kind: 'none' }
  if (isHttp(entry.path)) return { kind: 'external', href: entry.path }
  if (entry.children.length) {
    const first = entry.children.map((c) => firstPage(c)).find(Boolean) || null
    return { kind: 'directory', side: entry.path, to: first }
  }
  const query = parseQuery(entry.query)
  return { kind: 'page', to: query ? { path: entry.path, query } : { path: entry.path } }
}

// The tabs bar's scroll position that shows a tab whole: unchanged when it is already in view,
// else just far enough (plus `margin`) on the side where it lies hidden; never beyond the ends.
export function tabScrollLeft({ scrollLeft, viewWidth, contentWidth, itemLeft, itemWidth, margin = 0 }) {
  const max = Math.max(0, contentWidth - viewWidth)
  let next = scrollLeft
  if (itemLeft < scrollLeft) next = itemLeft - margin
  else if (itemLeft + itemWidth > scrollLeft + viewWidth) next = itemLeft + itemWidth + margin - viewWidth
  return Math.min(max, Math.max(0, next))
}

// A wheel turn over the tabs bar moves it sideways: the vertical turn of an ordinary wheel, or
// the horizontal one of a touchpad when it is the larger.
export function wheelScrollLeft(scrollLeft, { deltaX = 0, deltaY = 0 }, max) {
  const delta = Math.abs(deltaX) > Math.abs(deltaY) ? deltaX : deltaY
  return Math.min(Math.max(0, max), Math.max(0, scrollLeft + delta))
}
