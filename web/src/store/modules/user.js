import { defineStore } from 'pinia'
import { login, logout, getInfo } from '@/api/login'
import { getToken, setToken, removeToken, tokenIdOf } from '@/utils/auth'
import { fileUrl } from '@/utils/server'
import defaultAvatar from '@/assets/images/profile.png'

// The avatar to show: the built-in picture when empty, a full address as it is, else a stored
// path under the server's base address.
export function avatarUrl(avatar) {
  if (!avatar) return defaultAvatar
  if (/^https?:\/\//.test(avatar)) return avatar
  return fileUrl(avatar)
}

const useUserStore = defineStore('user', {
  state: () => ({
    token: getToken() || '',
    tokenId: tokenIdOf(getToken()),
    id: '',
    name: '',
    nickName: '',
    avatar: '',
    rawAvatar: '',
    roles: [],
    permissions: []
  }),
  actions: {
    async login(userInfo) {
      const res = await login(userInfo.username.trim(), userInfo.password, userInfo.code, userInfo.uuid)
      setToken(res.token)
      this.token = res.token
      this.tokenId = tokenIdOf(res.token)
    },
    async getInfo() {
      const res = await getInfo()
      const user = res.user || {}
      if (Array.isArray(res.roles) && res.roles.length > 0) {
        this.roles = res.roles
        this.permissions = res.permissions || []
      } else {
        this.roles = ['ROLE_DEFAULT']
        this.permissions = res.permissions || []
      }
      this.id = user.userId
      this.name = user.userName
      this.nickName = user.nickName
      this.rawAvatar = user.avatar || ''
      this.avatar = avatarUrl(user.avatar)
      return res
    },
    async logOut() {
      try {
        await logout()
      } finally {
        this.resetState()
        removeToken()
      }
    },
    // Clears what the store holds of the signed-in user (not the cookie).
    resetState() {
      this.token = ''
      this.tokenId = ''
      this.id = ''
      this.name = ''
      this.nickName = ''
      this.avatar = ''
      this.rawAvatar = ''
      this.roles = []
      this.permissions = []
    }
  }
})

export default useUserStore
