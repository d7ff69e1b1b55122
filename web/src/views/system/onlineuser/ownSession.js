import { removeToken } from '@/utils/auth'
import useUserStore from '@/store/modules/user'
import useNoticeStore from '@/store/modules/notice'

// After the signed-in user's own session was ended: nothing of it stays in this browser, and
// the start page loads anew (the route guard then asks for a sign-in).
export function endOwnSession({ go = (href) => (location.href = href) } = {}) {
  useNoticeStore().stopPolling()
  useUserStore().resetState()
  removeToken()
  go('/index')
}
