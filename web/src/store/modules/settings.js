import { defineStore } from 'pinia'

export const LAYOUT_KEY = 'layout-setting-kvrsda'
export const DEFAULT_THEME = '#409EFF'

const defaults = {
  navType: 1, // 1 side menu, 2 top menu, 3 both
  tagsView: true,
  tagsIcon: false,
  fixedHeader: true,
  sidebarLogo: true,
  dynamicTitle: false,
  footerVisible: false,
  sideTheme: 'theme-dark',
  theme: DEFAULT_THEME
}

function stored() {
  try {
    return JSON.parse(localStorage.getItem(LAYOUT_KEY) || '{}') || {}
  } catch {
    return {}
  }
}

const useSettingsStore = defineStore('settings', {
  state: () => ({
    ...defaults,
    ...stored(),
    title: '',
    showSettings: false,
    isNickName: false
  }),
  actions: {
    changeSetting({ key, value }) {
      if (Object.prototype.hasOwnProperty.call(this.$state, key)) this[key] = value
    },
    saveLayout() {
      const out = {}
      for (const k of Object.keys(defaults)) out[k] = this[k]
      localStorage.setItem(LAYOUT_KEY, JSON.stringify(out))
    },
    resetLayout() {
      localStorage.removeItem(LAYOUT_KEY)
      Object.assign(this, defaults)
    },
    setTitle(title) {
      this.title = title
    }
  }
})

export default useSettingsStore
