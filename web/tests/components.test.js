import { describe, it, expect, vi, beforeEach } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'

const api = vi.hoisted(() => ({
  listCustomNoPermission: vi.fn(),
  updateCustom: vi.fn(),
  updateFieldIndex: vi.fn(),
  getMenuRoleByUserId: vi.fn(),
  deptTree: vi.fn()
}))
vi.mock('@/api/system/custom', () => ({
  listCustomNoPermission: api.listCustomNoPermission,
  updateCustom: api.updateCustom,
  updateFieldIndex: api.updateFieldIndex,
  listCustom: vi.fn(),
  getCustom: vi.fn(),
  restoreCustomField: vi.fn()
}))
vi.mock('@/api/common', () => ({ getMenuRoleByUserId: api.getMenuRoleByUserId }))
vi.mock('@/api/baseset/department', () => ({ deptTree: api.deptTree }))

const toast = vi.hoisted(() => ({ warning: vi.fn(), error: vi.fn(), success: vi.fn() }))
vi.mock('element-plus', async (orig) => {
  const real = await orig()
  return { ...real, ElMessage: Object.assign(vi.fn(), toast) }
})

import EditTable from '@/components/EditTable/index.vue'
import ChoiceDepartForm from '@/views/utils/choiceDepartForm.vue'
import { askPermission } from '@/utils/permission'

// Element Plus stays out of these tests: the dialogs' logic is what they exercise.
const EL = ['el-dialog', 'el-table', 'el-table-column', 'el-select', 'el-option', 'el-input', 'el-button', 'el-tree']
const light = { global: { stubs: Object.fromEntries(EL.map((n) => [n, true])), directives: { loading: {} } } }

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
})

const columns = () => [
  { id: 11, tName: 'leave', fieldName: 'bid', fName: '编号', isShow: true, fWidth: 100, indexId: 1, align: 'center' },
  { id: 12, tName: 'leave', fieldName: 'name', fName: '姓名', isShow: true, fWidth: 90, indexId: 2, align: 'center' },
  { id: 13, tName: 'leave', fieldName: 'sex', fName: '性别', isShow: false, fWidth: 60, indexId: 3, align: 'left' }
]

describe('column settings dialog', () => {
  async function openDialog() {
    api.listCustomNoPermission.mockResolvedValue({ code: 200, data: columns() })
    const w = mount(EditTable, { props: { tName: 'leave' }, ...light })
    w.vm.open()
    await flushPromises()
    return w
  }

  it('reads the columns of its table without permission', async () => {
    await openDialog()
    expect(api.listCustomNoPermission).toHaveBeenCalledWith('leave')
  })

  it('refuses moving the first column up and the last down without asking the server', async () => {
    const w = await openDialog()
    const vm = w.vm.$.setupState
    await vm.move(0, 'up')
    await vm.move(2, 'down')
    expect(toast.warning.mock.calls).toEqual([['已经是第一个了，不能再上移了！'], ['已经是最后一个了，不能再下移了！']])
    expect(api.updateFieldIndex).not.toHaveBeenCalled()
  })

  it('moves a column down with its neighbour and swaps the two rows once the server agrees', async () => {
    const w = await openDialog()
    const vm = w.vm.$.setupState
    api.updateFieldIndex.mockResolvedValue({ code: 200 })
    await vm.move(0, 'down')
    expect(api.updateFieldIndex).toHaveBeenCalledWith({
      upType: 'down',
      currentColumn: { id: 11, tName: 'leave' },
      nextColumn: { id: 12, tName: 'leave' }
    })
    expect(vm.rows.map((r) => r.id)).toEqual([12, 11, 13])
  })

  it('refuses an empty width before saving', async () => {
    const w = await openDialog()
    const vm = w.vm.$.setupState
    vm.rows[1].fWidth = ''
    await vm.save(vm.rows[1])
    expect(toast.warning).toHaveBeenCalledWith('列宽不能为空！')
    expect(api.updateCustom).not.toHaveBeenCalled()
  })
})

describe('permission pre-check', () => {
  it.each([
    ['granted', () => Promise.resolve({ code: 200, data: true }), true, null],
    ['refused', () => Promise.resolve({ code: 200, data: false }), false, ['warning', '您没有权限操作该功能！请联系管理员进行授权。']],
    ['failed request', () => Promise.reject(new Error('x')), false, ['error', '获取权限失败，请稍后重试！']]
  ])('%s', async (_, answer, expected, shown) => {
    api.getMenuRoleByUserId.mockImplementation(answer)
    await expect(askPermission('baseset:department:clean')).resolves.toBe(expected)
    expect(api.getMenuRoleByUserId).toHaveBeenCalledWith('baseset:department:clean')
    if (shown) expect(toast[shown[0]]).toHaveBeenCalledWith(shown[1])
  })
})

describe('department picker', () => {
  it('refuses the top department and hands back the path below it', async () => {
    api.deptTree.mockResolvedValue({
      code: 200,
      data: [{ id: 100, label: '部门列表', children: [{ id: 101, label: 'A', children: [{ id: 102, label: 'B', children: [] }] }] }]
    })
    const w = mount(ChoiceDepartForm, light)
    await w.vm.open()
    await flushPromises()
    const vm = w.vm.$.setupState
    vm.choose({ id: 100, label: '部门列表' })
    expect(toast.warning).toHaveBeenCalledWith('【部门列表】为系统默认，不能被选择！')
    expect(w.emitted('chosen')).toBeUndefined()
    vm.choose({ id: 102, label: 'B' })
    vm.choose({ id: 101, label: 'A' })
    expect(w.emitted('chosen')).toEqual([['A/B'], ['A']])
  })
})
