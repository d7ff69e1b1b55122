import { defineStore } from 'pinia'
import { getUnreadCount } from '@/api/common'
import { createNoticePoller, askUnreadCount } from '@/utils/noticePoller'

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
    },
    // Asks for the count at once, between two polls (after the inbox marked or deleted
    // deliveries); the same rules as a poll.
    refresh() {
      return askUnreadCount(getUnreadCount, (n) => (this.unread = n))
    }
  }
})

export default useNoticeStore
