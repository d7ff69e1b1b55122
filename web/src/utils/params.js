// Query text of a GET (and of form-encoded exports): empty values are left out, an object
// value becomes one entry per member named key[member].
function isBlank(v) {
  return v === null || v === '' || typeof v === 'undefined'
}

export function tansParams(params) {
  const parts = []
  for (const key of Object.keys(params || {})) {
    const value = params[key]
    if (isBlank(value)) continue
    if (typeof value === 'object') {
      for (const member of Object.keys(value)) {
        if (isBlank(value[member])) continue
        parts.push(encodeURIComponent(`${key}[${member}]`) + '=' + encodeURIComponent(value[member]))
      }
    } else {
      parts.push(encodeURIComponent(key) + '=' + encodeURIComponent(value))
    }
  }
  return parts.join('&')
}
