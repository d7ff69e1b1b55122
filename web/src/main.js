import { createApp } from 'vue'
import Cookies from 'js-cookie'
import ElementPlus from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import 'element-plus/dist/index.css'
import 'element-plus/theme-chalk/dark/css-vars.css'
import * as ElementPlusIconsVue from '@element-plus/icons-vue'
import '@/assets/styles/index.css'

import App from './App.vue'
import store from './store'
import router from './router'
import installDirectives from './directive'
import { setReloginAction } from '@/utils/request'
import { removeToken } from '@/utils/auth'
import useUserStore from '@/store/modules/user'
import { startBrowserSession, afterStart } from './session'
import './guard'

const app = createApp(App)
app.use(store)

startBrowserSession()
setReloginAction(() => {
  useUserStore().resetState()
  removeToken()
  location.href = '/login'
})

for (const [name, component] of Object.entries(ElementPlusIconsVue)) {
  app.component(name, component)
}
installDirectives(app)
app.use(router)
app.use(ElementPlus, { locale: zhCn, size: Cookies.get('size') || 'default' })
app.mount('#app')
afterStart()
