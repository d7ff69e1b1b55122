export function isSpreadsheetName(name) {
  return /\.(xls|xlsx)$/i.test(String(name || ''))
}

// The import's address on the page's own origin: "/api/" + the route family + "/importData",
// or "/api" + `path` when the import has a route of its own ("/rsda/labor/importDataTerminations").
export function importUploadUrl(origin, family, path) {
  if (path) return `${origin}/api/${String(path).replace(/^\/+/, '')}`
  return `${origin}/api/${String(family).replace(/^\/+|\/+$/g, '')}/importData`
}
