import { describe, it, expect, vi, beforeEach } from 'vitest'

const server = vi.hoisted(() => ({ getMenuRoleByUserId: vi.fn(), download: vi.fn(), request: vi.fn() }))
vi.mock('@/api/common', () => ({ getMenuRoleByUserId: server.getMenuRoleByUserId }))
vi.mock('@/utils/request', () => ({ download: server.download, default: server.request }))

const toast = vi.hoisted(() => ({ warning: vi.fn(), error: vi.fn(), success: vi.fn() }))
const box = vi.hoisted(() => ({ confirm: vi.fn(), prompt: vi.fn() }))
vi.mock('element-plus', async (orig) => {
  const real = await orig()
  return { ...real, ElMessage: Object.assign(vi.fn(), toast), ElMessageBox: box }
})

import { useLogPage, sortParams, keepDays } from '@/composables/useLogPage'
import { wholeDays } from '@/utils'
import { unlockLogininfor, delLogininfor, cleanHistoryLogininfor } from '@/api/system/logininfor'
import { delOperlog, cleanOperlog } from '@/api/system/operlog'

const grant = (yes) => server.getMenuRoleByUserId.mockResolvedValue({ code: 200, data: yes })

function loginLog() {
  const api = {
    list: vi.fn().mockResolvedValue({ rows: [{ infoId: 7, userName: 'a' }], total: 1 }),
    clean: vi.fn().mockResolvedValue({ code: 200 }),
    cleanHistory: vi.fn().mockResolvedValue({ code: 200 })
  }
  const page = useLogPage({
    list: api.list,
    query: { userName: '', status: '' },
    dateRange: { begin: 'loginTimeBegin', end: 'loginTimeEnd', wholeDays: true },
    timeField: 'loginTime',
    noun: '登录日志',
    idKey: 'infoId',
    permission: 'system:logininfor:',
    remove: { call: vi.fn(), named: '访问编号', field: 'infoId', unit: '条登录日志' },
    clean: api.clean,
    cleanHistory: api.cleanHistory,
    exports: { path: '/api/system/logininfor/export', recordKind: 'logininfor', title: '登录日志' }
  })
  return { page, api }
}
const lastQuery = (api) => api.list.mock.calls.at(-1)[0]

beforeEach(() => {
  vi.clearAllMocks()
  grant(true)
  box.confirm.mockResolvedValue('confirm')
})

describe('log date range', () => {
  it.each([
    ['days', ['2026-12-01', '2026-12-22'], ['2026-12-01 00:00:00', '2026-12-22 23:59:59']],
    ['one day', ['2026-12-22', '2026-12-22'], ['2026-12-22 00:00:00', '2026-12-22 23:59:59']],
    ['times already on the days', ['2026-12-01 08:30:00', '2026-12-22 10:00:00'], ['2026-12-01 00:00:00', '2026-12-22 23:59:59']],
    ['local dates', [new Date(2026, 0, 5, 13), new Date(2026, 1, 9, 1)], ['2026-01-05 00:00:00', '2026-02-09 23:59:59']],
    ['no range', [], []],
    ['half a range', ['2026-12-01', null], []]
  ])('%s', (_, range, expected) => {
    expect(wholeDays(range)).toEqual(expected)
  })

  it('goes out with the list query and the export, and only when both days are set', async () => {
    const { page, api } = loginLog()
    page.dateRange.value = ['2026-11-30', '2026-12-01']
    await page.handleQuery()
    expect(lastQuery(api)).toMatchObject({ loginTimeBegin: '2026-11-30 00:00:00', loginTimeEnd: '2026-12-01 23:59:59' })
    await page.handleExport('all')
    expect(server.download.mock.calls[0][1]).toMatchObject({
      loginTimeBegin: '2026-11-30 00:00:00', loginTimeEnd: '2026-12-01 23:59:59', orderByColumn: 'loginTime', isAsc: 'descending', selections: 'all'
    })
    page.dateRange.value = []
    await page.handleQuery()
    expect(lastQuery(api)).not.toHaveProperty('loginTimeBegin')
  })
})

describe('log order', () => {
  it.each([
    [{ prop: 'userName', order: 'ascending' }, { orderByColumn: 'userName', isAsc: 'ascending' }],
    [{ prop: 'loginTime', order: 'ascending' }, { orderByColumn: 'loginTime', isAsc: 'ascending' }],
    [{ prop: 'userName', order: 'descending' }, { orderByColumn: 'userName', isAsc: 'descending' }],
    [{ prop: 'userName', order: null }, { orderByColumn: 'loginTime', isAsc: 'descending' }],
    [{}, { orderByColumn: 'loginTime', isAsc: 'descending' }]
  ])('%o sends %o', (column, expected) => {
    expect(sortParams(column, 'loginTime')).toEqual(expected)
  })

  it('starts newest first, sorts from page 1, and a reset puts the first order back', async () => {
    const { page, api } = loginLog()
    await page.getList()
    expect(lastQuery(api)).toMatchObject({ orderByColumn: 'loginTime', isAsc: 'descending', pageNum: 1 })
    page.queryParams.pageNum = 3
    await page.onSortChange({ prop: 'userName', order: 'ascending' })
    expect(lastQuery(api)).toMatchObject({ orderByColumn: 'userName', isAsc: 'ascending', pageNum: 1 })
    const calls = api.list.mock.calls.length
    await page.onSortChange({ prop: 'userName', order: 'ascending' })
    expect(api.list.mock.calls.length).toBe(calls) // the same order asks nothing again
    page.tableRef.value = { sort: vi.fn() }
    page.queryParams.userName = 'x'
    await page.resetQuery()
    expect(lastQuery(api)).toMatchObject({ orderByColumn: 'loginTime', isAsc: 'descending', userName: '' })
    expect(page.tableRef.value.sort).toHaveBeenCalledWith('loginTime', 'descending')
  })
})

describe('log clean-up', () => {
  it.each([
    ['30', 30], [' 7 ', 7], ['1', 1], ['0', null], ['-3', null], ['2.5', null], ['abc', null], ['', null], ['9999999', null]
  ])('keeps %j days -> %j', (text, days) => {
    expect(keepDays(text)).toBe(days)
  })

  it('asks the days, checks them, sends them and reloads', async () => {
    const { page, api } = loginLog()
    box.prompt.mockResolvedValue({ value: ' 30 ' })
    expect(await page.handleCleanHistory()).toBe(true)
    expect(server.getMenuRoleByUserId).toHaveBeenCalledWith('system:logininfor:remove')
    const check = box.prompt.mock.calls[0][2].inputValidator
    expect(check('0')).not.toBe(true)
    expect(check('15')).toBe(true)
    expect(api.cleanHistory).toHaveBeenCalledWith(30)
    expect(toast.success).toHaveBeenCalledWith('清理成功')
    expect(api.list).toHaveBeenCalled()
  })

  it('does nothing when refused, cancelled or failed', async () => {
    const { page, api } = loginLog()
    grant(false)
    expect(await page.handleCleanHistory()).toBe(false)
    expect(await page.handleClean()).toBe(false)
    expect(box.prompt).not.toHaveBeenCalled()
    grant(true)
    box.prompt.mockRejectedValue('cancel')
    expect(await page.handleCleanHistory()).toBe(false)
    box.prompt.mockResolvedValue({ value: '5' })
    api.cleanHistory.mockRejectedValue(new Error('reported'))
    expect(await page.handleCleanHistory()).toBe(false)
    expect(toast.success).not.toHaveBeenCalled()
    expect(api.clean).not.toHaveBeenCalled()
  })

  it('empties the log after the question', async () => {
    const { page, api } = loginLog()
    expect(await page.handleClean()).toBe(true)
    expect(box.confirm.mock.calls[0][0]).toBe('是否确认清空所有登录日志数据项？')
    expect(api.clean).toHaveBeenCalledTimes(1)
    expect(toast.success).toHaveBeenCalledWith('清空成功')
  })
})

describe('log routes', () => {
  it('encode a user name taken from the data as one path segment', () => {
    unlockLogininfor('li si#1?x=%')
    expect(server.request).toHaveBeenCalledWith({ url: '/system/logininfor/unlock/li%20si%231%3Fx%3D%25', method: 'get' })
  })

  it('send ids joined by "," and the days as a parameter', () => {
    delLogininfor('3,4')
    delOperlog('5')
    cleanOperlog()
    cleanHistoryLogininfor(30)
    expect(server.request.mock.calls.map((c) => [c[0].method, c[0].url, c[0].params])).toEqual([
      ['delete', '/system/logininfor/3,4', undefined],
      ['delete', '/system/operlog/5', undefined],
      ['delete', '/system/operlog/clean', undefined],
      ['delete', '/system/logininfor/cleanHistory', { days: 30 }]
    ])
  })
})
