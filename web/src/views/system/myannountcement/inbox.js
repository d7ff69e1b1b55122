// The inbox's changes: each is followed by a fresh unread count, so that the bell does not wait
// for the next poll.

// Marks `id` (one delivery id, or a list of them) read; true when the server took it.
export async function markRead(id, { call, notice }) {
  try {
    await call(id)
  } catch {
    return false
  }
  await notice.refresh()
  return true
}

// Deletes the deliveries of `joined` (ids joined by ","), sent as a list of ids.
export async function removeDeliveries(joined, { call, notice }) {
  const ids = String(joined)
    .split(',')
    .filter(Boolean)
    .map(Number)
  await call(ids)
  await notice.refresh()
}
