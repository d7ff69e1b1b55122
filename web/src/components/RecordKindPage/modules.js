import { defineComponent, h, ref } from 'vue'
import RecordFormDialog from './RecordFormDialog.vue'
import RecordSearchDialog from './RecordSearchDialog.vue'

// A kind's add and search modules: the frame's dialog bound to the kind's descriptor, its
// attributes and slots passed on, `open` exposed.
function boundTo(inner, kind, name) {
  return defineComponent({
    name,
    inheritAttrs: false,
    setup(_, { attrs, slots, expose }) {
      const dialog = ref(null)
      expose({ open: (...args) => dialog.value.open(...args) })
      return () => h(inner, { ...attrs, kind, ref: dialog }, slots)
    }
  })
}

export const addModuleOf = (kind, name = kind.key + 'AddModule') => boundTo(RecordFormDialog, kind, name)
export const searchModuleOf = (kind, name = kind.key + 'SearchModule') => boundTo(RecordSearchDialog, kind, name)
