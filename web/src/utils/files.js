import { fileExit, fileDelete } from '@/api/common'
import { readBaseUrl } from './server'

// The path part of a picture's address, as the file routes take it: with the base address in
// front it begins with "/api/".
export function filePathOf(address) {
  if (!address) return ''
  try {
    return new URL(address, window.location.origin).pathname
  } catch {
    return ''
  }
}

// Deletes a file on the server when it exists there; built-in pictures (served from the
// application's own /static/ folder) are never touched.
export async function removeServerFile(address) {
  const filename = filePathOf(address)
  if (!filename || filename.startsWith('/static/') || !readBaseUrl()) return false
  try {
    const res = await fileExit(filename)
    if (res && res.data === true) {
      await fileDelete(filename)
      return true
    }
  } catch {
    /* nothing to clean up */
  }
  return false
}
