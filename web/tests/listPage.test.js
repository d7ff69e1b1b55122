import { describe, it, expect, vi, beforeEach } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'

const server = vi.hoisted(() => ({ getMenuRoleByUserId: vi.fn(), download: vi.fn() }))
vi.mock('@/api/common', () => ({ getMenuRoleByUserId: server.getMenuRoleByUserId }))
vi.mock('@/utils/request', () => ({ download: server.download, default: vi.fn() }))

const toast = vi.hoisted(() => ({ warning: vi.fn(), error: vi.fn(), success: vi.fn() }))
const box = vi.hoisted(() => ({ confirm: vi.fn() }))
vi.mock('element-plus', async (orig) => {
  const real = await orig()
  return { ...real, ElMessage: Object.assign(vi.fn(), toast), ElMessageBox: box }
})

import Pagination from '@/components/Pagination/index.vue'
import { useListPage, removeText } from '@/composables/useListPage'
import { useTreePage } from '@/composables/useTreePage'
import { useFormDialog } from '@/composables/useFormDialog'
import { ReplyError } from '@/utils/replyRules'

const REFUSED = '您没有权限操作该功能！请联系管理员进行授权。'
const grant = (yes) => server.getMenuRoleByUserId.mockResolvedValue({ code: 200, data: yes })
const answer = (confirmed) => box.confirm.mockImplementation(() => (confirmed ? Promise.resolve('confirm') : Promise.reject('cancel')))

const roles = [
  { roleId: 3, roleName: '档案员', status: '0' },
  { roleId: 5, roleName: '审核员', status: '1' }
]

// A role-like page: list call, filters, date range, pre-checks, delete, status and export.
function rolePage(overrides = {}) {
  const api = {
    list: vi.fn().mockResolvedValue({ rows: roles.map((r) => ({ ...r })), total: 2 }),
    remove: vi.fn().mockResolvedValue({ code: 200 }),
    status: vi.fn().mockResolvedValue({ code: 200 })
  }
  const page = useListPage({
    list: api.list,
    query: { roleName: '', status: '' },
    dateRange: { begin: 'createTimeBegin', end: 'createTimeEnd' },
    idKey: 'roleId',
    permission: 'system:role:',
    remove: {
      call: api.remove,
      named: '角色名称',
      field: 'roleName',
      unit: '个角色',
      refuse: (targets) => (targets.some((r) => r.roleId === 1) ? '超级管理员不能被删除' : '')
    },
    status: { call: api.status, field: 'roleName', noun: '角色' },
    exports: { path: '/api/system/role/export', recordKind: 'role', title: '角色', templateTitle: '角色数据' },
    ...overrides
  })
  return { page, api }
}

beforeEach(() => {
  vi.clearAllMocks()
  grant(true)
  answer(true)
})

describe('list query and paging', () => {
  it('starts at page 1 with 10 rows; searching and resetting go back to page 1 and reset keeps the size', async () => {
    const { page, api } = rolePage()
    expect(page.queryParams).toMatchObject({ pageNum: 1, pageSize: 10 })
    Object.assign(page.queryParams, { pageNum: 4, pageSize: 20, roleName: '档案' })
    page.dateRange.value = ['2024-01-01 00:00:00', '2024-01-31 23:59:59']
    await page.handleQuery()
    expect(api.list).toHaveBeenLastCalledWith({
      pageNum: 1,
      pageSize: 20,
      roleName: '档案',
      status: '',
      createTimeBegin: '2024-01-01 00:00:00',
      createTimeEnd: '2024-01-31 23:59:59'
    })
    page.queryParams.pageNum = 3
    await page.resetQuery()
    expect(api.list).toHaveBeenLastCalledWith({ pageNum: 1, pageSize: 20, roleName: '', status: '' })
    expect(page.dateRange.value).toEqual([])
  })

  it('numbers rows by page offset', () => {
    const { page } = rolePage()
    Object.assign(page.queryParams, { pageNum: 3, pageSize: 20 })
    expect([0, 4].map(page.rowNumber)).toEqual([41, 45])
  })

  // The pagination bar writes page and size into the frame's query, then asks for the list.
  it.each([
    ['stays on its page when it still holds rows', 2, 10, 25, 20, 2],
    ['goes back to page 1 when the page would lie beyond the total', 3, 10, 25, 30, 1],
    ['keeps page 2 of 60 rows at 30 a page', 2, 10, 60, 30, 2],
    ['goes back to page 1 at 50 a page', 2, 20, 45, 50, 1]
  ])('a size change %s', async (_, pageNum, pageSize, total, size, expected) => {
    const { page, api } = rolePage()
    api.list.mockResolvedValue({ rows: [{ roleId: 9 }], total })
    Object.assign(page.queryParams, { pageNum, pageSize })
    await page.getList()
    const Harness = defineComponent({
      setup: () => () =>
        h(Pagination, {
          page: page.queryParams.pageNum,
          limit: page.queryParams.pageSize,
          total: page.total.value,
          'onUpdate:page': (v) => (page.queryParams.pageNum = v),
          'onUpdate:limit': (v) => (page.queryParams.pageSize = v),
          onPagination: page.getList
        })
    })
    const w = mount(Harness, { global: { stubs: { 'el-pagination': true } } })
    expect(w.findComponent(Pagination).props('pageSizes')).toEqual([10, 20, 30, 50])
    w.findComponent(Pagination).vm.$.setupState.onSize(size)
    await flushPromises()
    expect(api.list).toHaveBeenLastCalledWith(expect.objectContaining({ pageNum: expected, pageSize: size }))
  })

  it('shows loading while the list is on its way and keeps the rows when a reload fails', async () => {
    const { page, api } = rolePage()
    await page.getList()
    let fail
    api.list.mockReturnValue(new Promise((_, reject) => (fail = reject)))
    const pending = page.getList()
    expect(page.loading.value).toBe(true)
    fail(new Error('offline'))
    await pending
    expect(page.loading.value).toBe(false)
    expect(page.rows.value.map((r) => r.roleId)).toEqual([3, 5])
    expect(page.total.value).toBe(2)
  })
})

describe('deleting', () => {
  const role = { named: '角色名称', field: 'roleName', unit: '个角色' }
  const dictionary = { named: '民族类型', field: 'nation', unit: '条民族类型数据' }
  const department = { named: '名称', field: 'deptName', item: '部门' }
  it.each([
    [role, [{ roleName: '档案员' }], '是否确认删除角色名称为“档案员”的数据项？'],
    [role, [{}, {}, {}], '是否确认删除选中的 3 个角色？'],
    [dictionary, [{ nation: '回族' }], '是否确认删除民族类型为“回族”的数据项？'],
    [dictionary, [{}, {}], '是否确认删除选中的 2 条民族类型数据？'],
    [department, [{ deptName: '财务部' }], '是否确认删除名称为“财务部”的部门？']
  ])('asks %o for %j', (parts, targets, text) => {
    expect(removeText(targets, parts)).toBe(text)
  })

  it('deletes the row it was started on, else the ticked rows with their ids joined by ","', async () => {
    const { page, api } = rolePage()
    await page.getList()
    page.onSelection(page.rows.value)
    expect(page.ids.value).toEqual([3, 5])
    await expect(page.handleDelete()).resolves.toBe(true)
    expect(box.confirm).toHaveBeenLastCalledWith('是否确认删除选中的 2 个角色？', '系统提示', expect.objectContaining({ type: 'warning' }))
    expect(api.remove).toHaveBeenLastCalledWith('3,5')
    await page.handleDelete(page.rows.value[1])
    expect(box.confirm).toHaveBeenLastCalledWith('是否确认删除角色名称为“审核员”的数据项？', '系统提示', expect.anything())
    expect(api.remove).toHaveBeenLastCalledWith('5')
    expect(server.getMenuRoleByUserId).toHaveBeenCalledWith('system:role:remove')
    expect(toast.success).toHaveBeenCalledWith('删除成功')
    expect(api.list).toHaveBeenCalledTimes(3)
  })

  it.each([
    ['nothing ticked', () => {}, null, 0],
    ['a refused row', (page) => page.onSelection([{ roleId: 1, roleName: '超级管理员' }, roles[0]]), ['warning', '超级管理员不能被删除'], 0],
    ['the pre-check refused', (page) => (page.onSelection([roles[0]]), grant(false)), ['warning', REFUSED], 1],
    ['the pre-check failed', (page) => (page.onSelection([roles[0]]), server.getMenuRoleByUserId.mockRejectedValue(new Error('x'))), ['error', '获取权限失败，请稍后重试！'], 1]
  ])('%s: no question, no delete', async (_, arrange, shown, checks) => {
    const { page, api } = rolePage()
    arrange(page)
    await expect(page.handleDelete()).resolves.toBe(false)
    expect(server.getMenuRoleByUserId).toHaveBeenCalledTimes(checks)
    if (shown) expect(toast[shown[0]]).toHaveBeenCalledWith(shown[1])
    expect(box.confirm).not.toHaveBeenCalled()
    expect(api.remove).not.toHaveBeenCalled()
  })

  it('a cancelled question or a failed delete reports nothing and does not reload', async () => {
    const { page, api } = rolePage()
    page.onSelection([roles[0]])
    answer(false)
    await expect(page.handleDelete()).resolves.toBe(false)
    expect(api.remove).not.toHaveBeenCalled()
    answer(true)
    api.remove.mockRejectedValue(new Error('500'))
    await expect(page.handleDelete()).resolves.toBe(false)
    expect(toast.success).not.toHaveBeenCalled()
    expect(api.list).not.toHaveBeenCalled()
  })

  it('a page without a permission prefix deletes without asking the server', async () => {
    const { page, api } = rolePage({ permission: undefined })
    page.onSelection([roles[0]])
    await page.handleDelete()
    expect(server.getMenuRoleByUserId).not.toHaveBeenCalled()
    expect(api.remove).toHaveBeenCalledWith('3')
  })
})

describe('status switch', () => {
  it.each([
    ['enabling a stopped row', roles[1], '确认要“启用”“审核员”角色吗？', '0', '启用成功'],
    ['stopping a running row', roles[0], '确认要“停用”“档案员”角色吗？', '1', '停用成功']
  ])('%s asks, sends the new status and lets the switch move', async (_, row, text, next, done) => {
    const { page, api } = rolePage()
    await expect(page.handleStatusChange({ ...row })).resolves.toBe(true)
    expect(server.getMenuRoleByUserId).toHaveBeenCalledWith('system:role:edit')
    expect(box.confirm).toHaveBeenCalledWith(text, '系统提示', expect.objectContaining({ type: 'warning' }))
    expect(api.status).toHaveBeenCalledWith(row.roleId, next)
    expect(toast.success).toHaveBeenCalledWith(done)
  })

  it.each([
    ['the pre-check refused', () => grant(false), 0],
    ['the question cancelled', () => answer(false), 0],
    ['the server failed', (api) => api.status.mockRejectedValue(new Error('500')), 1]
  ])('%s: the switch stays where it was', async (_, arrange, calls) => {
    const { page, api } = rolePage()
    arrange(api)
    const row = { ...roles[0] }
    await expect(page.handleStatusChange(row)).resolves.toBe(false)
    expect(row.status).toBe('0')
    expect(api.status).toHaveBeenCalledTimes(calls)
    expect(toast.success).not.toHaveBeenCalled()
  })
})

describe('export and import', () => {
  it('exports the page or all/the ticked rows with the list query after the pre-check', async () => {
    const { page } = rolePage()
    await page.getList()
    page.dateRange.value = ['2024-01-01 00:00:00', '2024-01-02 23:59:59']
    await page.handleExport('page')
    const [path, params, filename] = server.download.mock.calls[0]
    expect(path).toBe('/api/system/role/export')
    expect(params).toMatchObject({ pageNum: 1, pageSize: 10, createTimeBegin: '2024-01-01 00:00:00', isTemplate: false })
    expect(params.selections).toBeUndefined()
    expect(filename).toMatch(/^role_\d+\.xlsx$/)
    page.onSelection([page.rows.value[1]])
    await page.handleExport('all')
    expect(server.download.mock.calls[1][1].selections).toBe('5')
    expect(server.getMenuRoleByUserId.mock.calls).toEqual([['system:role:export'], ['system:role:export']])
  })

  it.each([
    ['an empty table', false, true, ['warning', '表格内没有可导出的角色数据！'], 0],
    ['a refused pre-check', true, false, ['warning', REFUSED], 1]
  ])('%s: nothing is downloaded', async (_, loaded, granted, shown, checks) => {
    const { page } = rolePage()
    if (loaded) await page.getList()
    grant(granted)
    await page.handleExport('all')
    expect(toast[shown[0]]).toHaveBeenCalledWith(shown[1])
    expect(server.getMenuRoleByUserId).toHaveBeenCalledTimes(checks)
    expect(server.download).not.toHaveBeenCalled()
  })

  it('the import template needs no pre-check and no rows', async () => {
    const { page } = rolePage()
    await page.handleExport('template')
    expect(server.download).toHaveBeenCalledWith('/api/system/role/export', { isTemplate: true }, '角色数据导入模板.xlsx')
    expect(server.getMenuRoleByUserId).not.toHaveBeenCalled()
  })

  it.each([
    [true, 1],
    [false, 0]
  ])('the import dialog opens only after the pre-check (granted %s)', async (granted, opened) => {
    const { page } = rolePage()
    const open = vi.fn()
    page.importRef.value = { open }
    grant(granted)
    await page.handleImport()
    expect(server.getMenuRoleByUserId).toHaveBeenCalledWith('system:role:import')
    expect(open).toHaveBeenCalledTimes(opened)
  })
})

describe('tree pages', () => {
  function deptPage() {
    const api = {
      list: vi.fn().mockResolvedValue({
        data: [
          { deptId: 100, parentId: 0, deptName: '总部' },
          { deptId: 101, parentId: 100, deptName: '财务部' },
          { deptId: 102, parentId: 101, deptName: '出纳组' }
        ]
      }),
      remove: vi.fn().mockResolvedValue({ code: 200 })
    }
    const page = useTreePage({
      list: api.list,
      query: { deptName: '' },
      idKey: 'deptId',
      remove: { call: api.remove, named: '名称', field: 'deptName', item: '部门' }
    })
    return { page, api }
  }

  it('nests the flat rows, resets the filter and keeps rows opened by hand until all are toggled', async () => {
    const { page, api } = deptPage()
    page.queryParams.deptName = '财务'
    await page.resetQuery()
    expect(api.list).toHaveBeenCalledWith({ deptName: '' })
    expect(page.rows.value[0].children[0].children[0].deptName).toBe('出纳组')
    page.onExpand({ deptId: 100 }, true)
    page.onExpand({ deptId: 101 }, true)
    page.onExpand({ deptId: 100 }, false)
    page.onExpand({ deptId: 101 }, true)
    expect(page.expandedKeys.value).toEqual(['101'])
    page.toggleExpandAll()
    expect(page.isExpandAll.value).toBe(true)
    expect(page.expandedKeys.value).toEqual([])
  })

  it('deletes one row by its id after naming it, without a pre-check', async () => {
    const { page, api } = deptPage()
    await expect(page.handleDelete({ deptId: 101, deptName: '财务部' })).resolves.toBe(true)
    expect(box.confirm).toHaveBeenCalledWith('是否确认删除名称为“财务部”的部门？', '系统提示', expect.anything())
    expect(api.remove).toHaveBeenCalledWith(101)
    expect(server.getMenuRoleByUserId).not.toHaveBeenCalled()
    answer(false)
    await expect(page.handleDelete({ deptId: 102, deptName: '出纳组' })).resolves.toBe(false)
    expect(api.remove).toHaveBeenCalledTimes(1)
  })
})

describe('add and edit dialogs', () => {
  function dialog(options = {}) {
    const api = { add: vi.fn().mockResolvedValue({}), update: vi.fn().mockResolvedValue({}), saved: vi.fn() }
    const d = useFormDialog({
      empty: () => ({ deptId: undefined, parentId: undefined, deptName: '', orderNum: 0 }),
      idKey: 'deptId',
      add: api.add,
      update: api.update,
      saved: api.saved,
      ...options
    })
    // As the component library's form does: without a callback, a promise that refuses an
    // invalid form.
    d.formRef.value = {
      validate: (cb) => (cb ? cb(!options.invalid) : options.invalid ? Promise.reject({ deptName: [] }) : Promise.resolve(true)),
      clearValidate: vi.fn()
    }
    return { d, api }
  }

  it.each([
    ['an add closes the dialog', {}, { deptName: ' 财务部 ', parentId: 100 }, 'add', '新增成功', false, null],
    ['an edit closes the dialog', {}, { deptId: 7, deptName: ' 人事部 ' }, 'update', '修改成功', false, null],
    [
      'an add with a next entry stays open with its values',
      { addNext: (d) => ({ parentId: d.parentId, orderNum: d.orderNum + 1 }) },
      { deptName: ' 财务部 ', parentId: 100, orderNum: 4 },
      'add',
      '新增成功',
      true,
      { deptId: undefined, parentId: 100, deptName: '', orderNum: 5 }
    ]
  ])('%s', async (_, options, values, call, done, stays, after) => {
    const { d, api } = dialog(options)
    d.show(values)
    expect(d.open.value).toBe(true)
    await d.submitForm()
    expect(api[call]).toHaveBeenCalledWith(expect.objectContaining({ deptName: values.deptName.trim() }))
    expect(toast.success).toHaveBeenCalledWith(done)
    expect(d.open.value).toBe(stays)
    if (after) expect(d.form.value).toEqual(after)
    expect(api.saved).toHaveBeenCalledTimes(1)
  })

  it('an invalid form sends nothing and stays open', async () => {
    const { d, api } = dialog({ invalid: true })
    d.show({ deptName: '' })
    await d.submitForm()
    expect(api.add).not.toHaveBeenCalled()
    expect(api.saved).not.toHaveBeenCalled()
    expect(d.open.value).toBe(true)
  })

  it.each([
    ['a refusal the request layer showed', new ReplyError('部门名称已存在', 500), false],
    ['a failure nobody was shown', new ReplyError('x', 500, false), true],
    ['a fault in the page', new TypeError('x is undefined'), true]
  ])('a failed save keeps the dialog open; %s is passed on only when unshown', async (_, failure, passedOn) => {
    const { d, api } = dialog()
    api.add.mockRejectedValue(failure)
    d.show({ deptName: '财务部', parentId: 100 })
    const outcome = d.submitForm().then((v) => ({ value: v }), (e) => ({ error: e }))
    expect(await outcome).toEqual(passedOn ? { error: failure } : { value: false })
    expect(toast.success).not.toHaveBeenCalled()
    expect(api.saved).not.toHaveBeenCalled()
    expect(d.open.value).toBe(true)
  })
})
