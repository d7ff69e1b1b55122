import { createApp } from 'vue'
import Cookies from 'js-cookie'
import { ElMessage, ElMessageBox, ElNotification, ElLoading, provideGlobalConfig } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
// The component library's parts come with the templates that use them (vite.config.js); the
// base variables, the dark scheme and the style of the parts that scripts open are loaded here.
import 'element-plus/theme-chalk/base.css'
import 'element-plus/theme-chalk/dark/css-vars.css'
import 'element-plus/es/components/message/style/css'
import 'element-plus/es/components/message-box/style/css'
import 'element-plus/es/components/notification/style/css'
import 'element-plus/es/components/loading/style/css'
import '@/assets/styles/index.css'

import App from './App.vue'
import store from './store'
import router from './router'
import installDirectives from './directive'
import installIcons from './icons'
import { setReloginAction } from '@/utils/request'
import { removeToken } from '@/utils/auth'
import { isReported } from '@/utils/replyRules'
import useUserStore from '@/store/modules/user'
import { startBrowserSession, afterStart } from './session'
import './guard'

const app = createApp(App)
// A failed call that the request layer has already shown to the user (toast, notification,
// re-login box) needs nothing more where a page did not catch it; anything else is a fault and
// goes to the console.
app.config.errorHandler = (err, _instance, info) => {
  if (!isReported(err)) console.error(err, info)
}
window.addEventListener('unhandledrejection', (e) => {
  if (isReported(e.reason)) e.preventDefault()
})
app.use(store)

startBrowserSession()
setReloginAction(() => {
  useUserStore().resetState()
  removeToken()
  location.href = '/login'
})

// Toasts, message boxes, notifications and the loading overlay that scripts open live outside
// the page tree: they take the locale and size from the application itself.
provideGlobalConfig({ locale: zhCn, size: Cookies.get('size') || 'default' }, app, true)
for (const service of [ElMessage, ElMessageBox, ElNotification, ElLoading]) app.use(service)
installIcons(app)
installDirectives(app)
app.use(router)
app.mount('#app')
afterStart()
