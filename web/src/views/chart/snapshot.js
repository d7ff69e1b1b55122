// "截图保存": the charts as one PNG, side by side, saved through the browser's save dialog where
// there is one, else shown in a new window. A new window gets a blob: address: Chromium opens
// nothing on a data: address.

export const SNAPSHOT_GAP = 20

function loadImage(url) {
  return new Promise((resolve, reject) => {
    const img = new Image()
    img.onload = () => resolve(img)
    img.onerror = () => reject(new Error('图片生成失败'))
    img.src = url
  })
}

// Where each picture goes on the joined one: left to right, `gap` apart, tops aligned.
export function sideBySide(sizes, gap = SNAPSHOT_GAP) {
  let x = 0
  const places = sizes.map(({ width, height }) => {
    const place = { x, y: 0, width, height }
    x += width + gap
    return place
  })
  return {
    width: Math.max(0, x - gap),
    height: sizes.reduce((h, s) => Math.max(h, s.height), 0),
    places
  }
}

// The pictures (data addresses) joined into one PNG blob on a white ground.
export async function joinPictures(urls, doc = document) {
  const images = await Promise.all(urls.filter(Boolean).map(loadImage))
  const layout = sideBySide(images.map((i) => ({ width: i.naturalWidth || i.width, height: i.naturalHeight || i.height })))
  const canvas = doc.createElement('canvas')
  canvas.width = layout.width
  canvas.height = layout.height
  const ctx = canvas.getContext('2d')
  ctx.fillStyle = '#fff'
  ctx.fillRect(0, 0, layout.width, layout.height)
  images.forEach((img, i) => ctx.drawImage(img, layout.places[i].x, layout.places[i].y))
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('图片生成失败'))), 'image/png')
  )
}

// Resolves 'saved', 'shown' (new window) or 'cancelled' (the user closed the save dialog).
export async function savePicture(blob, filename, win = window) {
  if (typeof win.showSaveFilePicker === 'function') {
    let handle
    try {
      handle = await win.showSaveFilePicker({
        suggestedName: filename,
        types: [{ description: 'PNG 图片', accept: { 'image/png': ['.png'] } }]
      })
    } catch (e) {
      if (e && e.name === 'AbortError') return 'cancelled'
      handle = null // no dialog after all (a page that is not allowed one): show it instead
    }
    if (handle) {
      const out = await handle.createWritable()
      await out.write(blob)
      await out.close()
      return 'saved'
    }
  }
  const url = win.URL.createObjectURL(blob)
  win.open(url, '_blank')
  // The new window has read the address by then; keep the memory short-lived.
  setTimeout(() => win.URL.revokeObjectURL(url), 60 * 1000)
  return 'shown'
}
