// Turns the server's route tree into the three copies the application uses: the side menu,
// the router (ParentView children flattened into their parent's path) and the top menu.

export const isHttp = (path) => /^https?:\/\//.test(String(path || ''))

// `components` maps the special names and `loadView` finds a view by its path. The router copy
// (`rewrite`) gives each view its route's name, so that names are distinct beforehand.
export function filterAsyncRouter(routes, { components, loadView, rewrite = false }) {
  return (routes || []).map((input) => {
    const route = { ...input, meta: input.meta ? { ...input.meta } : undefined }
    if (rewrite && Array.isArray(route.children)) route.children = flattenChildren(route.children)
    if (typeof route.component === 'string' && route.component) {
      const name = route.component
      if (Object.prototype.hasOwnProperty.call(components, name)) route.component = components[name]
      else route.component = rewrite ? namedView(loadView(name), route.name) : loadView(name)
    } else if (!route.component) {
      route.component = components.Layout
    }
    if (!route.name) delete route.name
    if (Array.isArray(route.children) && route.children.length) {
      route.children = filterAsyncRouter(route.children, { components, loadView, rewrite })
    } else {
      delete route.children
      delete route.redirect
    }
    return route
  })
}

// Open tabs keep their pages alive by name: keep-alive compares the rendered component's name
// with the route names of the tabs, so a view shown for a route carries that route's name. Each
// route gets its own named copy of the view (two menu rows may show the same view); lazy views
// are named when they load.
export function namedView(view, name) {
  if (!name) return view
  if (typeof view === 'function') {
    let loading = null
    return () => {
      loading ||= Promise.resolve(view()).then(
        (mod) => withName(mod && mod.default ? mod.default : mod, name),
        (err) => {
          loading = null
          throw err
        }
      )
      return loading
    }
  }
  return withName(view, name)
}

function withName(component, name) {
  return component && typeof component === 'object' ? { ...component, name } : component
}

// Children of "ParentView" rows join their grandparent with the joined path.
export function flattenChildren(children, prefix = '') {
  let out = []
  for (const el of children || []) {
    const path = prefix ? `${prefix}/${el.path}` : el.path
    if (el.component === 'ParentView' && Array.isArray(el.children) && el.children.length) {
      out = out.concat(flattenChildren(el.children, path))
    } else {
      out.push({ ...el, path })
    }
  }
  return out
}

// Router copies leave out rows that are outside addresses.
export function withoutHttp(routes) {
  return (routes || [])
    .filter((r) => !isHttp(r.path))
    .map((r) => (Array.isArray(r.children) ? { ...r, children: withoutHttp(r.children) } : r))
}

// Routes of `dynamicRoutes` whose permission or role the user holds.
export function filterDynamicRoutes(routes, hasPermi, hasRole) {
  return routes.filter((r) => {
    if (r.permissions) return hasPermi(r.permissions)
    if (r.roles) return hasRole(r.roles)
    return true
  })
}

// Distinct route names: the router keeps only one route per name.
export function uniqueNames(routes, seen = new Set()) {
  for (const r of routes || []) {
    if (r.name) {
      let name = r.name
      let n = 2
      while (seen.has(name)) name = `${r.name}${n++}`
      r.name = name
      seen.add(name)
    }
    if (r.children) uniqueNames(r.children, seen)
  }
  return routes
}
