import { describe, it, expect, vi, beforeEach } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'

const server = vi.hoisted(() => ({ request: vi.fn(), download: vi.fn() }))
vi.mock('@/utils/request', () => ({ default: server.request, download: server.download }))
const box = vi.hoisted(() => ({ confirm: vi.fn() }))
vi.mock('element-plus', async (orig) => {
  const real = await orig()
  return { ...real, ElMessageBox: box, ElMessage: Object.assign(vi.fn(), { warning: vi.fn(), success: vi.fn(), error: vi.fn() }) }
})

import ListToolbar from '@/components/ListToolbar.vue'
import QueryActions from '@/components/QueryActions.vue'
import LogActions from '@/components/LogActions.vue'
import DictionaryPage from '@/components/DictionaryPage.vue'
import useUserStore from '@/store/modules/user'

// Buttons are real <button>s with their disabled state; layout parts only pass their content on.
const ElButton = defineComponent({
  props: { disabled: Boolean },
  emits: ['click'],
  setup: (props, { slots, emit }) => () => h('button', { disabled: props.disabled, onClick: () => emit('click') }, slots.default?.())
})
const passOn = defineComponent({ setup: (_, { slots }) => () => h('div', slots.default?.()) })
const stubs = {
  'el-button': ElButton,
  'el-row': passOn,
  'el-col': passOn,
  'el-form-item': passOn,
  'el-tooltip': passOn,
  ExportMenu: defineComponent({ setup: () => () => h('button', '导出') })
}
const global = { stubs, directives: { loading: {} } }

const texts = (w) => w.findAll('button').map((b) => b.text())
const button = (w, text) => w.findAll('button').find((b) => b.text() === text)

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
})

describe('ListToolbar', () => {
  it.each([
    [0, { 新增: false, 修改: true, 删除: true }],
    [1, { 新增: false, 修改: false, 删除: false }],
    [2, { 新增: false, 修改: true, 删除: false }],
    [7, { 新增: false, 修改: true, 删除: false }]
  ])('with %i rows ticked: 修改 wants exactly one, 删除 at least one', (ticked, disabled) => {
    const w = mount(ListToolbar, { props: { ticked }, global })
    for (const [text, off] of Object.entries(disabled)) expect(button(w, text).element.disabled).toBe(off)
  })

  it('sends each action without arguments and puts the page buttons before the search toggle and refresh', async () => {
    const w = mount(ListToolbar, {
      props: { ticked: 1, showSearch: true },
      slots: { default: () => h('button', '导入') },
      global
    })
    expect(texts(w)).toEqual(['新增', '修改', '删除', '导入', '', ''])
    for (const t of ['新增', '修改', '删除']) await button(w, t).trigger('click')
    const [toggle, refresh] = w.findAll('button').slice(-2)
    await toggle.trigger('click')
    await refresh.trigger('click')
    expect(w.emitted()).toMatchObject({ add: [[]], edit: [[]], remove: [[]], 'update:showSearch': [[false]], queryTable: [[]] })
  })

  it.each([
    ['a tree page has only 新增', { actions: ['add'] }, [], ['新增']],
    ['新增 is kept from a user without its permission', { actions: ['add'], addPermission: ['system:menu:add'] }, ['system:menu:list'], []],
    ['新增 is shown to a holder', { actions: ['add'], addPermission: ['system:menu:add'] }, ['system:menu:add'], ['新增']],
    ['新增 is shown to the all-permission', { addPermission: ['system:menu:add'] }, ['*:*:*'], ['新增', '修改', '删除']],
    ['the log pages have only 删除', { actions: ['remove'] }, [], ['删除']]
  ])('%s', (_, props, permissions, shown) => {
    useUserStore().permissions = permissions
    const w = mount(ListToolbar, { props, global })
    expect(texts(w).filter(Boolean)).toEqual(shown)
  })
})

describe('QueryActions', () => {
  it('emits search and reset and keeps a page button where the page had it', async () => {
    const w = mount(QueryActions, {
      slots: { 'after-search': () => h('button', '高级搜索'), default: () => h('button', '高级查询') },
      global
    })
    expect(texts(w)).toEqual(['搜索', '高级搜索', '重置', '高级查询'])
    await button(w, '重置').trigger('click')
    await button(w, '搜索').trigger('click')
    expect(Object.keys(w.emitted()).filter((k) => k === 'search' || k === 'reset')).toEqual(['reset', 'search'])
    expect(w.emitted('search')).toEqual([[]])
  })
})

describe('LogActions over ListToolbar', () => {
  it('keeps its order and its 删除 rule and passes its events on', async () => {
    const w = mount(LogActions, { props: { ticked: 0 }, slots: { default: () => h('button', '解锁') }, global })
    expect(texts(w).filter(Boolean)).toEqual(['删除', '清空', '清理历史', '解锁', '导出'])
    expect(button(w, '删除').element.disabled).toBe(true)
    await w.setProps({ ticked: 3 })
    expect(button(w, '删除').element.disabled).toBe(false)
    await button(w, '删除').trigger('click')
    await button(w, '清空').trigger('click')
    expect(w.emitted('remove')).toEqual([[]])
    expect(w.emitted('clean')).toHaveLength(1)
  })
})

describe('a page on the frame (the dictionary page)', () => {
  const ROWS = [{ id: 5, nation: '汉族' }, { id: 6, nation: '回族' }]
  beforeEach(() => {
    server.request.mockImplementation(({ url, method }) => {
      if (url === '/baseset/nation/list') return Promise.resolve({ rows: ROWS, total: 2 })
      if (method === 'get' && url === '/baseset/nation/5') return Promise.resolve({ data: ROWS[0] })
      return Promise.resolve({ code: 200 })
    })
    box.confirm.mockResolvedValue('confirm')
  })

  it('searches and resets from page 1, edits the one ticked row and deletes the ticked ones', async () => {
    const pageStubs = { ...stubs, 'el-form': passOn, 'el-input': true, 'el-table': true, 'el-table-column': true, 'el-dialog': true, Pagination: true, ImportDialog: true }
    const w = mount(DictionaryPage, { props: { dictKey: 'nation' }, global: { ...global, stubs: pageStubs } })
    await flushPromises()
    const page = w.vm.$.setupState
    page.queryParams.pageNum = 3
    page.queryParams.nation = '汉'
    await button(w, '搜索').trigger('click')
    await flushPromises()
    expect(server.request).toHaveBeenLastCalledWith(expect.objectContaining({ url: '/baseset/nation/list', params: expect.objectContaining({ pageNum: 1, nation: '汉' }) }))
    await button(w, '重置').trigger('click')
    await flushPromises()
    expect(server.request).toHaveBeenLastCalledWith(expect.objectContaining({ params: expect.objectContaining({ pageNum: 1, nation: '' }) }))

    page.onSelection([ROWS[0]])
    await flushPromises()
    expect(button(w, '修改').element.disabled).toBe(false)
    await button(w, '修改').trigger('click')
    await flushPromises()
    expect(server.request).toHaveBeenCalledWith({ url: '/baseset/nation/5', method: 'get' })

    page.onSelection(ROWS)
    await flushPromises()
    expect(button(w, '修改').element.disabled).toBe(true)
    await button(w, '删除').trigger('click')
    await flushPromises()
    expect(box.confirm.mock.calls[0][0]).toBe('是否确认删除选中的 2 条民族类型数据？')
    expect(server.request).toHaveBeenCalledWith({ url: '/baseset/nation/5,6', method: 'delete' })
  })
})
