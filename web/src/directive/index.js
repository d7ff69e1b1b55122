import useUserStore from '@/store/modules/user'
import { hasPermissionIn, hasRoleIn } from '@/utils/permission'

// v-hasPermi="['system:user:add']" removes the element unless the user holds one of them.
const hasPermi = {
  mounted(el, binding) {
    const value = binding.value
    if (!Array.isArray(value) || value.length === 0) {
      throw new Error('v-hasPermi needs a list of permission strings')
    }
    if (!hasPermissionIn(useUserStore().permissions, value)) el.parentNode && el.parentNode.removeChild(el)
  }
}

const hasRole = {
  mounted(el, binding) {
    const value = binding.value
    if (!Array.isArray(value) || value.length === 0) {
      throw new Error('v-hasRole needs a list of role keys')
    }
    if (!hasRoleIn(useUserStore().roles, value)) el.parentNode && el.parentNode.removeChild(el)
  }
}

export default function installDirectives(app) {
  app.directive('hasPermi', hasPermi)
  app.directive('hasRole', hasRole)
}
