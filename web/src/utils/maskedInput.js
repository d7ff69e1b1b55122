export const MASK_CHAR = '●'

// The real text after an edit of the masked field: `shown` is the field's new text (mask
// characters stand for kept characters, anything else was typed), `caret` the cursor after the
// edit.
export function applyMaskedEdit(real, shown, caret) {
  const typed = Array.from(shown).filter((c) => c !== MASK_CHAR).join('')
  const shownLen = Array.from(shown).length
  const realChars = Array.from(real)
  const start = Math.max(0, caret - Array.from(typed).length)
  const keptAfter = Math.max(0, shownLen - caret)
  const head = realChars.slice(0, start)
  const tail = keptAfter > 0 ? realChars.slice(Math.max(start, realChars.length - keptAfter)) : []
  return head.join('') + typed + tail.join('')
}

export function maskOf(real) {
  return MASK_CHAR.repeat(Array.from(real || '').length)
}
