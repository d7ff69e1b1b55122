import { describe, it, expect, vi, beforeEach } from 'vitest'
import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'

const sent = vi.hoisted(() => [])
vi.mock('@/utils/request', () => ({ default: (config) => (sent.push(config), Promise.resolve({ code: 200 })) }))
const api = vi.hoisted(() => ({ getUnreadCount: vi.fn() }))
vi.mock('@/api/common', () => ({ getUnreadCount: api.getUnreadCount }))

import NoticeBody from '@/components/NoticeBody.vue'
import { joinRecipients, recipientNames, categoryLabel } from '@/views/system/annountcement/noticeRules'
import { markRead, removeDeliveries } from '@/views/system/myannountcement/inbox'
import { endOwnSession } from '@/views/system/onlineuser/ownSession'
import { revokeAnnountcement, releaseAnnountcement } from '@/api/system/annountcement'
import { delAnnountcementSend, markAnnountcementSendRead } from '@/api/system/annountcementSend'
import { forceLogout, batchForceLogout } from '@/api/system/onlineuser'
import useNoticeStore from '@/store/modules/notice'
import useUserStore from '@/store/modules/user'
import { getToken, setToken } from '@/utils/auth'

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
  sent.length = 0
})

describe('notice recipients', () => {
  const users = (...names) => names.map((userName, i) => ({ userId: i + 10, userName, nickName: '昵称' + i }))

  it.each([
    ['account names, not ids or nicknames', '', users('clerk', 'li'), 'clerk,li'],
    ['added after the names already there', 'admin', users('clerk'), 'admin,clerk'],
    ['a name picked twice appears once', 'clerk', users('clerk', 'li'), 'clerk,li'],
    ['blanks and empty parts of typed names dropped', ' a , ,b,', users('c'), 'a,b,c'],
    ['nothing picked keeps the text, tidied', 'a, b', [], 'a,b'],
    ['rows without an account name add nothing', '', [{ userId: 3 }, { userName: '  ' }], '']
  ])('%s', (_, current, picked, expected) => {
    expect(joinRecipients(current, picked)).toBe(expected)
  })

  it('reads the names of a stored text the way the server delivers them', () => {
    expect(recipientNames(' clerk ,,li, ')).toEqual(['clerk', 'li'])
    expect(recipientNames(null)).toEqual([])
  })

  it('labels an unknown category "未知"', () => {
    expect([categoryLabel('1'), categoryLabel('2'), categoryLabel('9')]).toEqual(['通知公告', '系统消息', '未知'])
  })
})

describe('notice body', () => {
  it('shows markup as text and keeps every kind of line break', () => {
    const body = '<img src=x onerror="window.__hit=1">\n第二行\r\n<b>第三行</b>\r第四行'
    const w = mount(NoticeBody, { props: { text: body } })
    expect(w.find('img').exists()).toBe(false)
    expect(w.find('b').exists()).toBe(false)
    expect(w.findAll('br')).toHaveLength(3)
    expect(w.text()).toContain('<img src=x onerror="window.__hit=1">')
    expect(w.html()).toContain('&lt;b&gt;第三行&lt;/b&gt;')
    expect(window.__hit).toBeUndefined()
  })

  it('shows an empty body as one empty line', () => {
    const w = mount(NoticeBody, { props: { text: '' } })
    expect(w.findAll('br')).toHaveLength(0)
    expect(w.text()).toBe('')
  })
})

describe('inbox changes refresh the unread count', () => {
  it('marking read asks for the count again and the bell follows it', async () => {
    const notice = useNoticeStore()
    notice.unread = 3
    api.getUnreadCount.mockResolvedValue({ code: 200, data: 2 })
    const call = vi.fn().mockResolvedValue({ code: 200 })
    expect(await markRead(41, { call, notice })).toBe(true)
    expect(call).toHaveBeenCalledWith(41)
    expect(api.getUnreadCount).toHaveBeenCalledTimes(1)
    expect(call.mock.invocationCallOrder[0]).toBeLessThan(api.getUnreadCount.mock.invocationCallOrder[0])
    expect(notice.unread).toBe(2)
  })

  it('a refused mark changes nothing and asks nothing', async () => {
    const notice = useNoticeStore()
    notice.unread = 3
    const call = vi.fn().mockRejectedValue(new Error('refused'))
    expect(await markRead([1, 2], { call, notice })).toBe(false)
    expect(api.getUnreadCount).not.toHaveBeenCalled()
    expect(notice.unread).toBe(3)
  })

  it('deleting sends the ids as a list and refreshes; a failed count keeps the badge', async () => {
    const notice = useNoticeStore()
    notice.unread = 5
    api.getUnreadCount.mockRejectedValue(new Error('offline'))
    const call = vi.fn().mockResolvedValue({ code: 200 })
    await removeDeliveries('7,8', { call, notice })
    expect(call).toHaveBeenCalledWith([7, 8])
    expect(api.getUnreadCount).toHaveBeenCalledTimes(1)
    expect(notice.unread).toBe(5)
  })
})

describe('requests of the notice, inbox and session pages', () => {
  it.each([
    ['revoke: id in the query string', () => revokeAnnountcement(7), { url: '/system/annountcement/doReovkeAnnountCement', method: 'put', params: { id: 7 } }],
    ['release: the id list in the body', () => releaseAnnountcement([3, 4]), { url: '/system/annountcement/doReleaseData', method: 'put', data: { id: [3, 4] } }],
    ['mark read: one id', () => markAnnountcementSendRead(5), { url: '/system/annountcementSend/editAnnountCementSendById', method: 'put', data: { id: 5 } }],
    ['inbox delete is a PUT with ids', () => delAnnountcementSend([1, 2]), { url: '/system/annountcementSend/delCementSendById', method: 'put', data: { ids: [1, 2] } }],
    ['force out: the session id is one encoded segment', () => forceLogout('a/b?c#d'), { url: '/system/onlineuser/a%2Fb%3Fc%23d', method: 'delete' }],
    ['batch force out: ids in the body', () => batchForceLogout(['u1', 'u2']), { url: '/system/onlineuser/batch', method: 'delete', data: { tokenIds: ['u1', 'u2'] } }]
  ])('%s', async (_, send, expected) => {
    await send()
    expect(sent).toEqual([expected])
  })
})

describe('ending the own session', () => {
  it('clears the store and the cookie, stops the poller and loads /index', () => {
    setToken('h.eyJ1dWlkIjoidTEifQ.s')
    const user = useUserStore()
    Object.assign(user, { token: 'h.eyJ1dWlkIjoidTEifQ.s', tokenId: 'u1', name: 'admin', roles: ['admin'], permissions: ['*:*:*'] })
    const notice = useNoticeStore()
    const stop = vi.spyOn(notice, 'stopPolling')
    const go = vi.fn()
    endOwnSession({ go })
    expect(getToken()).toBeUndefined()
    expect([user.token, user.tokenId, user.name, user.roles, user.permissions]).toEqual(['', '', '', [], []])
    expect(stop).toHaveBeenCalled()
    expect(go).toHaveBeenCalledWith('/index')
  })
})
