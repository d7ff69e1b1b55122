import { describe, it, expect, vi, beforeEach } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'

const api = vi.hoisted(() => ({ getSettingInfo: vi.fn() }))
vi.mock('@/api/system/setting', async (original) => ({ ...(await original()), getSettingInfo: api.getSettingInfo }))

import { loadNickNameSetting, takeSignInSettings } from '@/session'
import useSettingsStore from '@/store/modules/settings'

describe('the settings read at sign-in serve the first home page', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    takeSignInSettings()
  })

  it('once, while fresh', async () => {
    api.getSettingInfo.mockResolvedValue({ code: 200, data: { isNickName: true, isPic: true, backgroundPicurl: '/upFiles/background/a.jpg' } })
    await loadNickNameSetting()
    expect(useSettingsStore().isNickName).toBe(true)
    expect(takeSignInSettings()).toMatchObject({ isPic: true, backgroundPicurl: '/upFiles/background/a.jpg' })
    expect(takeSignInSettings()).toBe(null) // a later visit of the home page reads anew
  })

  it('not when the sign-in was a while ago, nor after a failed read', async () => {
    api.getSettingInfo.mockResolvedValue({ code: 200, data: { isPic: false } })
    await loadNickNameSetting()
    expect(takeSignInSettings(Date.now() + 6000)).toBe(null)
    api.getSettingInfo.mockRejectedValue(new Error('x'))
    await loadNickNameSetting()
    expect(takeSignInSettings()).toBe(null)
  })
})
