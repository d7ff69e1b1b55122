// The primary colour and its nine lighter and nine darker shades as the component library's
// colour variables.
function hexToRgb(hex) {
  let h = String(hex).replace('#', '')
  if (h.length === 3) h = h.split('').map((c) => c + c).join('')
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16))
}

function rgbToHex(rgb) {
  return '#' + rgb.map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')
}

// Each channel moved `level` tenths of the way to white.
export function getLightColor(color, level) {
  const rgb = hexToRgb(color)
  return rgbToHex(rgb.map((c) => ((255 - c) * level) / 10 + c))
}

// Each channel scaled down by `level` tenths.
export function getDarkColor(color, level) {
  const rgb = hexToRgb(color)
  return rgbToHex(rgb.map((c) => (c * (10 - level)) / 10))
}

export function handleThemeStyle(theme) {
  const el = document.documentElement
  el.style.setProperty('--el-color-primary', theme)
  for (let i = 1; i <= 9; i++) {
    el.style.setProperty(`--el-color-primary-light-${i}`, getLightColor(theme, i))
    el.style.setProperty(`--el-color-primary-dark-${i}`, getDarkColor(theme, i))
  }
}
