// Addresses of the pictures and attachments of a record. Uploads land in the server's
// temporary picture folder and answer that path without a leading "/" (`url`, or `picUrl`);
// stored rows ({ ID, PicUrl, FilePath }) carry paths from the server's root. Both are shown
// under the base address.
import { replyCode } from '@/utils/replyRules'

// Uploads go to the page's own origin, as imports do.
export function pictureUploadUrl(origin, path) {
  return `${origin}/${String(path || '').replace(/^\/+/, '')}`
}

const trimBase = (baseUrl) => String(baseUrl || '').replace(/\/+$/, '')

// The shown address of an upload reply, '' when the reply is a refusal or names no file.
export function uploadedAddress(reply, baseUrl) {
  if (!reply || typeof reply !== 'object' || replyCode(reply) !== 200) return ''
  const path = String(reply.url || reply.picUrl || '').replace(/^\/+/, '')
  return path ? `${trimBase(baseUrl)}/${path}` : ''
}

const fileName = (path) => String(path || '').split('/').pop() || ''

// The fileList items of a record's stored rows.
export function storedFileList(rows, baseUrl) {
  return (Array.isArray(rows) ? rows : [])
    .map((r) => ({ r, path: (r && (r.PicUrl || r.FilePath)) || '' }))
    .filter(({ path }) => path)
    .map(({ r, path }) => ({ name: fileName(path), url: trimBase(baseUrl) + path, uid: r.ID }))
}

// The items the page sends with the record: finished uploads and stored rows, not previews of
// files still on their way.
export function fileListOf(files) {
  return (files || [])
    .filter((f) => f && f.url && !String(f.url).startsWith('blob:') && (!f.status || f.status === 'success'))
    .map((f) => ({ name: f.name, url: f.url, uid: f.uid }))
}

// Of the given addresses, those that may be deleted on the server: temporary uploads only,
// never the address of a stored row.
export function deletableAddresses(addresses, storedAddresses) {
  const stored = new Set(storedAddresses || [])
  return (addresses || []).filter((a) => typeof a === 'string' && a.includes('tempPic') && !stored.has(a))
}
