import { defineComponent, h, ref } from 'vue'

// A dialog under a name of its own with some props fixed: open() passes through, and so do the
// listeners (they fall through to the one inner dialog).
export function withProps(component, fixed) {
  return defineComponent({
    setup(_, { expose }) {
      const inner = ref(null)
      expose({ open: (...args) => inner.value.open(...args) })
      return () => h(component, { ...fixed, ref: inner })
    }
  })
}
