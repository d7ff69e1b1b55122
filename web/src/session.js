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

export function loadNickNameSetting() {
  return getSettingInfo({ silent: true, noRelogin: true })
    .then((res) => {
      useSettingsStore().isNickName = !!settingsOf(res).isNickName
    })
    .catch(() => {})
}

export function afterStart() {
  handleThemeStyle(useSettingsStore().theme)
  applyColorScheme()
  if (getToken()) loadNickNameSetting()
}
