import { defineStore } from 'pinia'
import { getUnreadCount } from '@/api/common'
import { createNoticePoller } from '@/utils/noticePoller'

let poller = null

const useNoticeStore = defineStore('notice', {
  state: () => ({ unread: 0 }),
  actions: {
    startPolling() {
      if (!poller) {
        poller = createNoticePoller({ fetchCount: getUnreadCount, onCount: (n) => (this.unread = n) })
      }
      poller.start()
    },
    stopPolling() {
      if (poller) poller.stop()
    }
  }
})

export default useNoticeStore
