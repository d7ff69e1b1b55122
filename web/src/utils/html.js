export function escapeHtml(text) {
  return String(text ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;')
}

// A server message shown as HTML where only its line breaks ("<br/>") are markup; everything
// else, cell texts of an uploaded workbook included, is shown as text.
export function messageWithBreaks(text) {
  return String(text ?? '')
    .split(/<br\s*\/?>/i)
    .map(escapeHtml)
    .join('<br/>')
}
