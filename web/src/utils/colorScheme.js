import { ref } from 'vue'

// Dark-mode choice: 'auto', 'light' or 'dark', kept in local storage.
const KEY = 'kvrsda-color-scheme'
export const colorScheme = ref(read())
export const isDark = ref(false)

function read() {
  try {
    const v = localStorage.getItem(KEY)
    return v === 'light' || v === 'dark' ? v : 'auto'
  } catch {
    return 'auto'
  }
}

function systemPrefersDark() {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches
}

export function applyColorScheme() {
  const dark = colorScheme.value === 'dark' || (colorScheme.value === 'auto' && systemPrefersDark())
  isDark.value = dark
  document.documentElement.classList.toggle('dark', dark)
}

export function setColorScheme(value) {
  colorScheme.value = value
  try {
    localStorage.setItem(KEY, value)
  } catch {
    /* storage unavailable: the choice lasts for this page only */
  }
  applyColorScheme()
}

export function toggleDark() {
  setColorScheme(isDark.value ? 'light' : 'dark')
}
