export function isSpreadsheetName(name) {
  return /\.(xls|xlsx)$/i.test(String(name || ''))
}

export function importUploadUrl(origin, family) {
  return `${origin}/api/${String(family).replace(/^\/+|\/+$/g, '')}/importData`
}
