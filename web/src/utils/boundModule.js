import { defineComponent, h, ref } from 'vue'

// A dialog view of its own path that is a shared dialog with some props fixed (the search
// dialog with one page's descriptor, the transfer dialog for one person or several): `open`
// is passed through, the listed events are re-emitted, the listed props are passed on.
export function boundModule(name, component, fixed, { props = {}, emits = [] } = {}) {
  return defineComponent({
    name,
    props,
    emits,
    setup(given, { emit, expose }) {
      const inner = ref(null)
      expose({ open: (...args) => inner.value.open(...args) })
      const listeners = Object.fromEntries(emits.map((e) => ['on' + e[0].toUpperCase() + e.slice(1), (...args) => emit(e, ...args)]))
      return () => h(component, { ref: inner, ...fixed, ...given, ...listeners })
    }
  })
}
