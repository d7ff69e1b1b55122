import NProgress from 'nprogress'
import 'nprogress/nprogress.css'
import { ElMessage } from 'element-plus'
import router from './router'
import { getToken } from '@/utils/auth'
import { isHttp } from '@/store/modules/routeBuilder'
import useUserStore from '@/store/modules/user'
import useSettingsStore from '@/store/modules/settings'
import usePermissionStore from '@/store/modules/permission'
import { PRODUCT_TITLE } from './config'

export { PRODUCT_TITLE }

NProgress.configure({ showSpinner: false })


export function windowTitle(routeTitle, dynamicTitle) {
  return dynamicTitle && routeTitle ? `${routeTitle} - ${PRODUCT_TITLE}` : PRODUCT_TITLE
}

router.beforeEach(async (to) => {
  NProgress.start()
  const settings = useSettingsStore()
  if (getToken()) {
    if (to.meta && to.meta.title) settings.setTitle(to.meta.title)
    document.title = windowTitle(to.meta && to.meta.title, settings.dynamicTitle)
    const userStore = useUserStore()
    if (to.path === '/login') {
      await userStore.logOut().catch(() => {})
      return true
    }
    if (userStore.roles.length === 0) {
      try {
        await userStore.getInfo()
        const accessRoutes = await usePermissionStore().generateRoutes()
        accessRoutes.forEach((route) => {
          if (!isHttp(route.path)) router.addRoute(route)
        })
        return { path: to.path, query: to.query, hash: to.hash, replace: true }
      } catch (err) {
        await userStore.logOut().catch(() => {})
        ElMessage.error(typeof err === 'string' ? err : (err && err.message) || String(err))
        return { path: '/login' }
      }
    }
    return true
  }
  document.title = PRODUCT_TITLE
  if (to.path === '/login') return true
  return `/login?redirect=${encodeURIComponent(to.fullPath)}`
})

router.afterEach(() => {
  NProgress.done()
})
