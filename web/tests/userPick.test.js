import { describe, it, expect, vi, beforeEach } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'

const api = vi.hoisted(() => ({
  listUser: vi.fn(),
  unallocatedUserList: vi.fn(),
  authUserSelectAll: vi.fn()
}))
vi.mock('@/api/system/user', () => ({ listUser: api.listUser }))
vi.mock('@/api/system/role', () => ({ unallocatedUserList: api.unallocatedUserList, authUserSelectAll: api.authUserSelectAll }))
const toast = vi.hoisted(() => ({ warning: vi.fn(), error: vi.fn(), success: vi.fn() }))
vi.mock('element-plus', async (orig) => ({ ...(await orig()), ElMessage: Object.assign(vi.fn(), toast) }))

import UserPickDialog from '@/components/UserPickDialog/index.vue'
import SelectUser from '@/views/system/role/selectUser.vue'
import SelectUsersModule from '@/views/system/annountcement/modules/selectUsersModule.vue'

const EL = ['el-dialog', 'el-form', 'el-form-item', 'el-input', 'el-button', 'el-table', 'el-table-column']
const light = { global: { stubs: Object.fromEntries(EL.map((n) => [n, true])), directives: { loading: {} } } }
const USERS = [{ userId: 3, userName: 'u3' }, { userId: 5, userName: 'u5' }]

beforeEach(() => {
  vi.clearAllMocks()
  for (const list of [api.listUser, api.unallocatedUserList]) list.mockResolvedValue({ rows: USERS, total: 2 })
})

async function opened(component, props = {}) {
  const w = mount(component, { props, ...light })
  w.vm.open()
  await flushPromises()
  return { w, inner: w.findComponent(UserPickDialog).vm.$.setupState }
}

describe('the role\'s user picker', () => {
  it('lists the users outside the role and gives the ticked ones the role', async () => {
    const { w, inner } = await opened(SelectUser, { roleId: 7 })
    expect(api.unallocatedUserList.mock.calls[0][0]).toMatchObject({ roleId: 7, userName: '', phonenumber: '', pageNum: 1 })
    await inner.submit()
    expect(toast.error).toHaveBeenCalledWith('请选择要分配的用户')
    expect(api.authUserSelectAll).not.toHaveBeenCalled()

    api.authUserSelectAll.mockResolvedValue({ code: 200 })
    inner.onSelection(USERS)
    await inner.submit()
    expect(api.authUserSelectAll).toHaveBeenCalledWith(7, '3,5')
    expect(toast.success).toHaveBeenCalledWith('分配成功')
    expect(w.emitted('ok')).toHaveLength(1)
    expect(inner.visible).toBe(false)
  })

  it('stays open and reports nothing picked when the assignment fails', async () => {
    const { w, inner } = await opened(SelectUser, { roleId: 7 })
    api.authUserSelectAll.mockRejectedValue(new Error('refused'))
    inner.onSelection([USERS[0]])
    await expect(inner.submit()).rejects.toThrow('refused')
    expect(w.emitted('ok')).toBeUndefined()
    expect(inner.visible).toBe(true)
  })
})

describe('the notice\'s receiver picker', () => {
  it('hands the ticked user rows back, warning when none is ticked', async () => {
    const { w, inner } = await opened(SelectUsersModule)
    expect(api.listUser.mock.calls[0][0]).toMatchObject({ userName: '', nickName: '' })
    await inner.submit()
    expect(toast.warning).toHaveBeenCalledWith('请选择用户')
    inner.onSelection(USERS)
    await inner.submit()
    expect(w.emitted('ok')).toEqual([[USERS]])
    expect(api.authUserSelectAll).not.toHaveBeenCalled()
  })
})
