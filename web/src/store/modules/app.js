import { defineStore } from 'pinia'
import Cookies from 'js-cookie'

// Below this window width the side menu folds by itself (the toggle still opens it).
export const FOLD_BELOW = 1200

const storedOpen = () => (Cookies.get('sidebarStatus') ? !!+Cookies.get('sidebarStatus') : true)

const useAppStore = defineStore('app', {
  state: () => ({
    sidebar: {
      opened: storedOpen(),
      withoutAnimation: false,
      hide: false
    },
    device: 'desktop',
    // Whether the window was last seen narrower than FOLD_BELOW (null: not seen yet).
    narrow: null,
    size: Cookies.get('size') || 'default'
  }),
  actions: {
    toggleSideBar(withoutAnimation) {
      if (this.sidebar.hide) return
      this.sidebar.opened = !this.sidebar.opened
      this.sidebar.withoutAnimation = withoutAnimation
      Cookies.set('sidebarStatus', this.sidebar.opened ? 1 : 0)
    },
    closeSideBar({ withoutAnimation }) {
      Cookies.set('sidebarStatus', 0)
      this.sidebar.opened = false
      this.sidebar.withoutAnimation = withoutAnimation
    },
    // Folds the side menu when the window becomes narrow and gives back the stored choice when
    // it becomes wide again; in between the toggle decides. The stored choice is left alone.
    fitToWidth(width) {
      const narrow = width < FOLD_BELOW
      if (narrow === this.narrow) return
      this.narrow = narrow
      this.sidebar.withoutAnimation = true
      this.sidebar.opened = narrow ? false : storedOpen()
    },
    toggleDevice(device) {
      this.device = device
    },
    setSize(size) {
      this.size = size
      Cookies.set('size', size)
    },
    toggleSideBarHide(status) {
      this.sidebar.hide = status
    }
  }
})

export default useAppStore
