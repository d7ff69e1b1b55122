import { removeToken, getToken } from '@/utils/auth'
import useUserStore from '@/store/modules/user'
import useSettingsStore from '@/store/modules/settings'
import { getSettingInfo, settingsOf } from '@/api/system/setting'
import { handleThemeStyle } from '@/utils/theme'
import { applyColorScheme } from '@/utils/colorScheme'

// A new browser session always starts signed out.
export function startBrowserSession() {
  if (!sessionStorage.getItem('hasVisited')) {
    removeToken()
    useUserStore().resetState()
    sessionStorage.setItem('hasVisited', 'true')
  }
}

// The settings read at sign-in also decide the first home page, which then needs no read of
// its own; taken once, and only within a few seconds.
let signInSettings = null

export function loadNickNameSetting() {
  return getSettingInfo({ silent: true, noRelogin: true })
    .then((res) => {
      const s = settingsOf(res)
      useSettingsStore().isNickName = !!s.isNickName
      signInSettings = { settings: s, at: Date.now() }
    })
    .catch(() => {})
}

export function takeSignInSettings(now = Date.now(), maxAge = 5000) {
  const fresh = signInSettings && now - signInSettings.at <= maxAge ? signInSettings.settings : null
  signInSettings = null
  return fresh
}

export function afterStart() {
  handleThemeStyle(useSettingsStore().theme)
  applyColorScheme()
  if (getToken()) loadNickNameSetting()
}
