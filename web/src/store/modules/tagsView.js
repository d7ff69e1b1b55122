import { defineStore } from 'pinia'

const useTagsViewStore = defineStore('tags-view', {
  state: () => ({ visitedViews: [], cachedViews: [], iframeViews: [] }),
  actions: {
    addView(view) {
      this.addVisitedView(view)
      this.addCachedView(view)
    },
    addIframeView(view) {
      if (this.iframeViews.some((v) => v.path === view.path)) return
      this.iframeViews.push({ ...view, title: view.meta?.title || 'no-name' })
    },
    addVisitedView(view) {
      if (this.visitedViews.some((v) => v.path === view.path)) return
      this.visitedViews.push({
        name: view.name,
        path: view.path,
        fullPath: view.fullPath,
        query: view.query,
        meta: { ...view.meta },
        title: view.meta?.title || 'no-name'
      })
    },
    addCachedView(view) {
      if (!view.name || this.cachedViews.includes(view.name)) return
      if (!view.meta?.noCache) this.cachedViews.push(view.name)
    },
    delView(view) {
      this.delVisitedView(view)
      this.delCachedView(view)
      this.iframeViews = this.iframeViews.filter((v) => v.path !== view.path)
    },
    delVisitedView(view) {
      this.visitedViews = this.visitedViews.filter((v) => v.path !== view.path)
    },
    delCachedView(view) {
      this.cachedViews = this.cachedViews.filter((n) => n !== view.name)
    },
    delOthersViews(view) {
      this.visitedViews = this.visitedViews.filter((v) => v.meta?.affix || v.path === view.path)
      this.cachedViews = this.cachedViews.filter((n) => n === view.name)
      this.iframeViews = this.iframeViews.filter((v) => v.path === view.path)
    },
    delAllViews() {
      this.visitedViews = this.visitedViews.filter((v) => v.meta?.affix)
      this.cachedViews = []
      this.iframeViews = []
    },
    updateVisitedView(view) {
      for (const v of this.visitedViews) {
        if (v.path === view.path) Object.assign(v, view)
      }
    }
  }
})

export default useTagsViewStore
