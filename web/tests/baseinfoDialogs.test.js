import { describe, it, expect, vi, beforeEach } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'

const api = vi.hoisted(() => ({
  listBaseInfo: vi.fn(),
  listTransferInfo: vi.fn(),
  listResignInfo: vi.fn(),
  getTree: vi.fn(),
  getBaseSet: vi.fn(),
  listCustomNoPermission: vi.fn(),
  getMenuRoleByUserId: vi.fn(),
  batchUpdateGongling: vi.fn(),
  uploadInfoAvatar: vi.fn(),
  emptyAvatar: vi.fn()
}))
vi.mock('@/api/rsda/baseinfo', async (orig) => ({
  ...(await orig()),
  listBaseInfo: api.listBaseInfo,
  listTransferInfo: api.listTransferInfo,
  listResignInfo: api.listResignInfo,
  getTree: api.getTree,
  batchUpdateGongling: api.batchUpdateGongling,
  uploadInfoAvatar: api.uploadInfoAvatar,
  emptyAvatar: api.emptyAvatar
}))
vi.mock('@/api/system/setting', async (orig) => ({ ...(await orig()), getBaseSet: api.getBaseSet }))
vi.mock('@/api/system/custom', async (orig) => ({ ...(await orig()), listCustomNoPermission: api.listCustomNoPermission }))
vi.mock('@/api/common', () => ({ getMenuRoleByUserId: api.getMenuRoleByUserId }))
const box = vi.hoisted(() => ({ confirm: vi.fn() }))
vi.mock('element-plus', async (orig) => {
  const real = await orig()
  return { ...real, ElMessageBox: { confirm: box.confirm }, ElMessage: Object.assign(vi.fn(), { warning: vi.fn(), success: vi.fn(), error: vi.fn() }) }
})

import BaseinfoPage from '@/views/files/baseinfo/index.vue'
import HistoryListModule from '@/views/files/baseinfo/modules/historyListModule.vue'
import PeapleAvatar from '@/views/files/baseinfo/modules/peapleAvatar.vue'
import { blankSearch, searchForm, searchValues, searchKeys } from '@/components/SearchDialog/rules'
import { BASE_SEARCH, TRANSFER_SEARCH, RESIGN_SEARCH } from '@/views/files/baseinfo/searchKinds'
import { transferOf, resignOf } from '@/views/files/baseinfo/moves'

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
  api.listBaseInfo.mockResolvedValue({ rows: [], total: 0 })
  api.getTree.mockResolvedValue({ data: [] })
  api.listCustomNoPermission.mockResolvedValue({ data: [] })
  api.getMenuRoleByUserId.mockResolvedValue({ code: 200, data: true })
})

// The page with every child stubbed: what is left is its own logic and layout.
const EL = ['ArrowDown', 'el-button', 'el-col', 'el-dropdown', 'el-dropdown-item', 'el-dropdown-menu', 'el-form', 'el-form-item',
  'el-icon', 'el-input', 'el-row', 'el-table-column', 'el-tooltip', 'el-tree', 'el-dialog']
function mountPage() {
  return mount(BaseinfoPage, { shallow: true, global: { stubs: Object.fromEntries(EL.map((n) => [n, true])), directives: { loading: {} } } })
}
const widths = (w) => [w.find('.tree-panel').attributes('style'), w.find('.list-panel').attributes('style')]

describe('personnel tree panel width', () => {
  it('is 16 % until the base settings answer, then their leftWidth', async () => {
    let answer
    api.getBaseSet.mockReturnValue(new Promise((resolve) => (answer = resolve)))
    const w = mountPage()
    await flushPromises()
    expect(widths(w)).toEqual(['width: 16%;', 'width: 84%;'])
    answer({ code: 200, data: { leftWidth: 30 } })
    await flushPromises()
    expect(widths(w)).toEqual(['width: 30%;', 'width: 70%;'])
  })

  it.each([
    ['no data', { code: 200 }],
    ['no leftWidth', { code: 200, data: {} }],
    ['zero', { code: 200, data: { leftWidth: 0 } }],
    ['the whole page', { code: 200, data: { leftWidth: 100 } }]
  ])('stays 16 %% with %s', async (_, reply) => {
    api.getBaseSet.mockResolvedValue(reply)
    const w = mountPage()
    await flushPromises()
    expect(widths(w)[0]).toBe('width: 16%;')
  })

  it('stays 16 % when the request fails', async () => {
    api.getBaseSet.mockRejectedValue(new Error('offline'))
    const w = mountPage()
    await flushPromises()
    expect(widths(w)[0]).toBe('width: 16%;')
  })
})

describe('seniority recomputation question', () => {
  it('counts active and resigned persons, whatever the list is filtered to', async () => {
    api.getBaseSet.mockResolvedValue({ data: {} })
    api.listBaseInfo.mockImplementation(async (q) => ({ rows: [], total: q.sflz ? 3 : q.name ? 1 : 40 }))
    box.confirm.mockReturnValue(new Promise(() => {}))
    const w = mountPage()
    await flushPromises()
    const state = w.vm.$.setupState
    state.queryParams.name = '王'
    await state.handleQuery()
    await state.handleSeniority()
    await flushPromises()
    expect(box.confirm).toHaveBeenCalledTimes(1)
    expect(box.confirm.mock.calls[0][0]).toContain('共 43 人')
    expect(box.confirm.mock.calls[0][0]).toContain('离职人员 3 人')
    expect(api.batchUpdateGongling).not.toHaveBeenCalled()
  })
})

describe('transfer and resignation lists', () => {
  const fieldshow = (tName) => [
    { tName, fieldName: 'bid', fName: '编号', isShow: true, indexId: 2 },
    { tName, fieldName: 'id', fName: '序号', isShow: false, indexId: 1 },
    { tName, fieldName: 'remark', fName: '说明', isShow: true, indexId: 3 }
  ]
  it.each([
    ['transfer', 'transferInfo', 'diaodonginfo', 'diaodonginfo_table', api.listTransferInfo, 'searchMode'],
    ['resign', 'resignInfo', 'lizhiInfo', 'lizhiinfo_table', api.listResignInfo, 'searchMode'],
    ['history', 'baseinfo', 'lizhiHistory', null, api.listBaseInfo, 'seachModle']
  ])('%s: columns of %s, opened and set up under their own strings', async (kind, tName, openWord, tableWord, list, mode) => {
    api.listCustomNoPermission.mockImplementation(async (t) => ({ data: fieldshow(t) }))
    list.mockResolvedValue({ rows: [{ id: 1, bid: '7', remark: 'x' }], total: 1 })
    api.getMenuRoleByUserId.mockImplementation(async (roleStr) => ({ code: 200, data: !roleStr.endsWith('table') }))
    const w = mount(HistoryListModule, { props: { kind }, shallow: true, global: { stubs: Object.fromEntries(EL.map((n) => [n, true])), directives: { loading: {} } } })
    const state = w.vm.$.setupState
    await w.vm.open()
    await flushPromises()
    expect(api.getMenuRoleByUserId).toHaveBeenCalledWith('files:baseinfo:' + openWord)
    expect(api.listCustomNoPermission).toHaveBeenCalledWith(tName)
    expect(state.shownColumns.map((c) => [c.field, c.title])).toEqual([['bid', '编号'], ['remark', '说明']])
    expect(list).toHaveBeenCalledWith(expect.objectContaining({ pageNum: 1, pageSize: 10, [mode]: '1', ...(kind === 'history' && { sflz: true }) }))
    expect(list.mock.calls[0][0]).not.toHaveProperty(mode === 'searchMode' ? 'seachModle' : 'searchMode')
    if (!tableWord) return
    await state.openColumnSettings()
    expect(api.getMenuRoleByUserId).toHaveBeenLastCalledWith('files:baseinfo:' + tableWord)
  })
})

describe('person photo', () => {
  const mountAvatar = (props) => mount(PeapleAvatar, { props, shallow: true, global: { stubs: { 'el-button': true } } })

  it('uploads the cropped PNG as avatarfile and keeps the path the server answers', async () => {
    api.uploadInfoAvatar.mockResolvedValue({ code: 200, imgUrl: '/upFiles/person/20250102030405.png' })
    const w = mountAvatar({ modelValue: '' })
    await w.vm.$.setupState.upload(new Blob(['x'], { type: 'image/png' }))
    const sent = api.uploadInfoAvatar.mock.calls[0][0]
    // (the file name, which gives the stored file its extension, is checked in the browser test)
    expect(sent.get('avatarfile')).toBeInstanceOf(Blob)
    expect(w.emitted('update:modelValue')).toEqual([['/upFiles/person/20250102030405.png']])
  })

  it.each([
    ['a stored person: cleared on the server by its number', '9001', [['9001']], true],
    ['a person not yet saved: only on the form', '', [], false]
  ])('clears the photo of %s', async (_, bid, calls, cleared) => {
    api.emptyAvatar.mockResolvedValue({ code: 200 })
    const w = mountAvatar({ modelValue: '/upFiles/person/a.png', bid })
    await w.vm.$.setupState.clear()
    expect(api.emptyAvatar.mock.calls).toEqual(calls)
    expect(Boolean(w.emitted('cleared'))).toBe(cleared)
    expect(w.emitted('update:modelValue')).toEqual([['']])
  })

  it('keeps the photo when the server refuses to clear it', async () => {
    api.emptyAvatar.mockRejectedValue(new Error('权限不足'))
    const w = mountAvatar({ modelValue: '/upFiles/person/a.png', bid: '9001' })
    await w.vm.$.setupState.clear()
    expect(w.emitted('update:modelValue')).toBeUndefined()
  })
})

describe('search dialog values', () => {
  it.each([
    ['texts trimmed', BASE_SEARCH, { name: ' 王 ', department: '生产部/' }, { name: '王', department: '生产部/', seachModle: '1' }],
    ['a date range needs both ends', BASE_SEARCH, { birthDateBegin: '1980-01-01', birthDateEnd: '' }, { birthDateBegin: '', birthDateEnd: '' }],
    ['both ends of a date range', TRANSFER_SEARCH, { transferDateStart: '2024-01-01', transferDateEnd: '2024-12-31' }, { transferDateStart: '2024-01-01', transferDateEnd: '2024-12-31' }],
    ['a seniority bound alone, 0 included', BASE_SEARCH, { glBegin: 0, glEnd: null, bdwglEnd: 'x' }, { glBegin: 0, glEnd: null, bdwglEnd: null }],
    ['exact personnel search', BASE_SEARCH, { seachModle: '0' }, { seachModle: '0' }],
    ['exact transfer search', TRANSFER_SEARCH, { searchMode: '2', newPosition: '组长' }, { searchMode: '2', newPosition: '组长' }],
    ['an unknown mode is substring search', RESIGN_SEARCH, { searchMode: 'x' }, { searchMode: '1' }]
  ])('%s', (_, descriptor, form, expected) => {
    const out = searchValues(descriptor, { ...blankSearch(descriptor), ...form })
    expect(out).toMatchObject(expected)
    expect(Object.keys(out).sort()).toEqual(searchKeys(descriptor).sort())
  })

  it('clears what an earlier search set when applied over the query', () => {
    const query = { pageNum: 3, sflz: true, ...searchValues(BASE_SEARCH, { ...blankSearch(BASE_SEARCH), name: '王', glBegin: 5 }) }
    const form = searchForm(BASE_SEARCH, query)
    expect(form).toMatchObject({ name: '王', glBegin: 5 })
    Object.assign(query, searchValues(BASE_SEARCH, { ...form, name: '', glBegin: null }))
    expect(query).toMatchObject({ pageNum: 3, sflz: true, name: '', glBegin: null, seachModle: '1' })
  })

  it('offers the filters the lists bind', () => {
    expect(searchKeys(TRANSFER_SEARCH)).toEqual(expect.arrayContaining([
      'bid', 'name', 'oldDepartment', 'newDepartment', 'oldTrade', 'newTrade', 'remark', 'createBy',
      'employDateStart', 'employDateEnd', 'transferDateStart', 'transferDateEnd', 'searchMode'
    ]))
    expect(searchKeys(RESIGN_SEARCH)).toEqual(expect.arrayContaining([
      'beforeDepartment', 'beforeJobtitle', 'resignDateStart', 'resignDateEnd', 'employDateStart', 'searchMode'
    ]))
    expect(searchKeys(BASE_SEARCH)).toHaveLength(38 + 10 + 1)
  })
})

describe('transfer and resignation bodies', () => {
  const person = { bid: '7', name: '甲', department: '生产部', professional: '工程师', position: '', jobtitle: '操作岗', trade: '电工' }

  it('keeps a post left empty (or blank) and takes a picked one, old values from the person', () => {
    const t = transferOf(person, { transferDate: '2025-01-02', position: '组长', department: '  ', trade: ' 焊工 ', remark: ' 调岗 ' })
    expect(t).toEqual({
      bid: '7', transferDate: '2025-01-02', remark: '调岗',
      oldDepartment: '生产部', newDepartment: '生产部', oldProfessional: '工程师', newProfessional: '工程师',
      oldPosition: '', newPosition: '组长', oldJobtitle: '操作岗', newJobtitle: '操作岗', oldTrade: '电工', newTrade: '焊工'
    })
  })

  it('records the posts held before a resignation', () => {
    expect(resignOf(person, { resignDate: '2025-01-02', remark: '个人原因' })).toMatchObject({
      bid: '7', beforeDepartment: '生产部', beforePosition: '', beforeTrade: '电工', remark: '个人原因'
    })
  })
})
