import { defineComponent, h, ref } from 'vue'
import RecordFormDialog from './RecordFormDialog.vue'
import RecordSearchDialog from './RecordSearchDialog.vue'

// A dialog under a name of its own with some props fixed: its attributes and slots passed on,
// `open` exposed.
export function withProps(inner, fixed, name) {
  return defineComponent({
    name,
    inheritAttrs: false,
    setup(_, { attrs, slots, expose }) {
      const dialog = ref(null)
      expose({ open: (...args) => dialog.value.open(...args) })
      return () => h(inner, { ...attrs, ...fixed, ref: dialog }, slots)
    }
  })
}

// A kind's add and search modules: the frame's dialog bound to the kind's descriptor.
export const addModuleOf = (kind, name = kind.key + 'AddModule') => withProps(RecordFormDialog, { kind }, name)
export const searchModuleOf = (kind, name = kind.key + 'SearchModule') => withProps(RecordSearchDialog, { kind }, name)
