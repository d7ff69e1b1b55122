// Codes of a notice and the words the pages show for them.
export const CATEGORIES = [
  { value: '1', label: '通知公告' },
  { value: '2', label: '系统消息' }
]
export const PRIORITIES = [
  { value: 'H', label: '高' },
  { value: 'M', label: '中' },
  { value: 'L', label: '低' }
]
export const STATUSES = [
  { value: '0', label: '未发布' },
  { value: '1', label: '已发布' },
  { value: '2', label: '已撤销' }
]
export const TARGETS = [
  { value: 'ALL', label: '全体用户' },
  { value: 'USER', label: '指定用户' }
]

const labelIn = (list, fallback = '') => (code) => (list.find((o) => o.value === code) || { label: fallback }).label
export const categoryLabel = labelIn(CATEGORIES, '未知')
export const priorityLabel = labelIn(PRIORITIES)
export const statusLabel = labelIn(STATUSES)
export const targetLabel = labelIn(TARGETS)

// The account names of a recipient text: split at commas, blanks around a name dropped, empty
// parts left out.
export function recipientNames(text) {
  return String(text ?? '')
    .split(',')
    .map((n) => n.trim())
    .filter(Boolean)
}

// The recipients after picking `users` (rows of the user list): the names already there, then
// the account names (`userName`) of the picked ones not yet among them, joined by ",".
export function joinRecipients(current, users) {
  const names = recipientNames(current)
  for (const u of users || []) {
    const name = String(u && u.userName != null ? u.userName : '').trim()
    if (name && !names.includes(name)) names.push(name)
  }
  return names.join(',')
}

// The lines of a notice body, whatever line ends it was written with.
export function noticeLines(text) {
  return String(text ?? '').split(/\r\n|\r|\n/)
}
