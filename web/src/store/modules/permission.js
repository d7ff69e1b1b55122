import { defineStore } from 'pinia'
import { h } from 'vue'
import router, { constantRoutes, dynamicRoutes } from '@/router'
import { getRouters } from '@/api/login'
import Layout from '@/layout/index.vue'
import ParentView from '@/components/ParentView/index.vue'
import InnerLink from '@/layout/components/InnerLink/index.vue'
import { checkPermi, checkRole } from '@/utils/permission'
import {
  filterAsyncRouter,
  filterDynamicRoutes,
  uniqueNames,
  withoutHttp
} from './routeBuilder'
import { topEntries, sideDirectory, sideRoutes } from '@/layout/navRules'

const modules = import.meta.glob('../../views/**/*.vue')

// A menu row naming a view that does not exist gives a route that shows nothing.
const EmptyView = { name: 'EmptyView', render: () => h('div', { class: 'empty-view' }) }

export function loadView(view) {
  const key = `../../views/${String(view).replace(/^\/+/, '').replace(/\.vue$/, '')}.vue`
  return modules[key] || EmptyView
}

// Read when the routes are built: the layout imports this store, so at this module's own
// evaluation the imported bindings may not be set yet.
const components = {
  get Layout() {
    return Layout
  },
  get ParentView() {
    return ParentView
  },
  get InnerLink() {
    return InnerLink
  }
}

const clone = (v) => JSON.parse(JSON.stringify(v ?? []))

const usePermissionStore = defineStore('permission', {
  state: () => ({
    routes: [],
    addRoutes: [],
    defaultRoutes: [],
    topbarRouters: [],
    sidebarRouters: [],
    // With both menus: the top-level directory whose children the side menu shows.
    sideTop: ''
  }),
  getters: {
    topEntries: (state) => topEntries(state.topbarRouters),
    mixedSidebarRouters() {
      return sideRoutes(this.topEntries, this.sideTop)
    }
  },
  actions: {
    followRoute(path) {
      this.sideTop = sideDirectory(this.topEntries, path, this.sideTop)
    },
    showSideOf(dirPath) {
      this.sideTop = dirPath
    },
    async generateRoutes() {
      const res = await getRouters()
      const data = Array.isArray(res.data) ? res.data : []
      const sidebarRoutes = filterAsyncRouter(clone(data), { components, loadView })
      // Names are made distinct first: the router copy's views take their route's name.
      const rewriteRoutes = filterAsyncRouter(uniqueNames(withoutHttp(clone(data))), {
        components,
        loadView,
        rewrite: true
      })
      const defaultRoutes = filterAsyncRouter(clone(data), { components, loadView })
      const allowed = filterDynamicRoutes(dynamicRoutes, checkPermi, checkRole)
      allowed.forEach((route) => router.addRoute(route))
      this.addRoutes = rewriteRoutes
      this.routes = constantRoutes.concat(rewriteRoutes)
      this.sidebarRouters = constantRoutes.concat(sidebarRoutes)
      this.defaultRoutes = constantRoutes.concat(defaultRoutes)
      this.topbarRouters = defaultRoutes
      return rewriteRoutes
    }
  }
})

export default usePermissionStore
