// One ask for the unread count: a code-200 reply hands its count (0 when absent) to `onCount`;
// a failure or another code changes nothing. `accept()` decides, once the reply is there,
// whether it still counts (a stopped poller drops late replies).
export async function askUnreadCount(fetchCount, onCount, accept = () => true) {
  try {
    const res = await fetchCount()
    if (accept() && res && res.code === 200) onCount(Number(res.data) || 0)
  } catch {
    /* the count stays as it was */
  }
}

// Polls the unread-notice count at start and every `interval` ms while the tab is visible;
// becoming visible again asks at once. `fetchCount` resolves the reply; `onCount` receives
// the count of a code-200 reply. Failures change nothing.
export function createNoticePoller({ fetchCount, onCount, interval = 30000, doc = document }) {
  let timer = null
  let running = false

  async function refresh() {
    if (!running || doc.visibilityState === 'hidden') return
    await askUnreadCount(fetchCount, onCount, () => running)
  }

  function onVisibility() {
    if (doc.visibilityState === 'visible') refresh()
  }

  return {
    start() {
      if (running) return
      running = true
      refresh()
      timer = setInterval(refresh, interval)
      doc.addEventListener('visibilitychange', onVisibility)
    },
    stop() {
      running = false
      if (timer) clearInterval(timer)
      timer = null
      doc.removeEventListener('visibilitychange', onVisibility)
    },
    refresh,
    get running() {
      return running
    }
  }
}

// What the bell shows: nothing at 0, the number up to 9, a plain dot above.
export function badgeOf(count) {
  if (!count) return { hidden: true, dot: false, value: 0 }
  return count > 9 ? { hidden: false, dot: true, value: count } : { hidden: false, dot: false, value: count }
}
