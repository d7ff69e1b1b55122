import { ElMessage } from 'element-plus'
import useUserStore from '@/store/modules/user'
import { getMenuRoleByUserId } from '@/api/common'

const ALL_PERMISSION = '*:*:*'
const SUPER_ROLE = 'admin'

// Whether the user holds one of `values` (permission strings).
export function hasPermissionIn(permissions, values) {
  if (!Array.isArray(values) || values.length === 0) return false
  return (permissions || []).some((p) => p === ALL_PERMISSION || values.includes(p))
}

export function hasRoleIn(roles, values) {
  if (!Array.isArray(values) || values.length === 0) return false
  return (roles || []).some((r) => r === SUPER_ROLE || values.includes(r))
}

export function checkPermi(values) {
  return hasPermissionIn(useUserStore().permissions, values)
}

export function checkRole(values) {
  return hasRoleIn(useUserStore().roles, values)
}

export const REFUSED_MESSAGE = '您没有权限操作该功能！请联系管理员进行授权。'
export const CHECK_FAILED_MESSAGE = '获取权限失败，请稍后重试！'

// Asks the server whether the signed-in user holds `roleStr` before an action; resolves true
// only on code 200 with data true, and tells the user otherwise.
export async function askPermission(roleStr) {
  let res
  try {
    res = await getMenuRoleByUserId(roleStr)
  } catch {
    ElMessage.error(CHECK_FAILED_MESSAGE)
    return false
  }
  if (res && res.code === 200 && res.data === true) return true
  ElMessage.warning(REFUSED_MESSAGE)
  return false
}
