// The review rows of a certificate in its dialog. Stored rows keep their ids; rows added in the
// dialog get -1, -2, ... (the server stores a negative id as a new row and ignores 0, so 0 is
// never sent). A row added in the dialog and removed again is removed on the page only.

const dateOf = (v) => (v ? String(v).slice(0, 10) : null)
const SENT = ['id', 'cId', 'plannedReviewDate', 'reviewDate', 'newEndDate', 'result', 'remarks']

// The id of the next new row.
export function nextReviewId(rows) {
  return Math.min(0, ...rows.map((r) => Number(r.id) || 0)) - 1
}

export function newReview(rows, cId = 0) {
  return { id: nextReviewId(rows), cId, plannedReviewDate: null, reviewDate: null, newEndDate: null, result: '', remarks: '', dirty: true }
}

// The rows of the review list as the dialog holds them.
export function storedReviews(data) {
  return (Array.isArray(data) ? data : []).map((r) => ({
    ...r,
    plannedReviewDate: dateOf(r.plannedReviewDate),
    reviewDate: dateOf(r.reviewDate),
    newEndDate: dateOf(r.newEndDate),
    result: r.result || '',
    remarks: r.remarks || '',
    dirty: false
  }))
}

// The body of one row, as the routes take it.
export function reviewBody(row) {
  const out = {}
  for (const k of SENT) out[k] = row[k] === undefined || row[k] === '' ? null : row[k]
  out.result = row.result || ''
  out.remarks = row.remarks || ''
  return out
}

// What travels with the certificate: the new rows and the stored rows changed in the dialog.
export function reviewsToSend(rows) {
  return rows.filter((r) => Number(r.id) < 0 || (Number(r.id) > 0 && r.dirty)).map(reviewBody)
}

// The end date the server gives the certificate after these rows: a row with both a review
// date and a new end date moves it, the last such row deciding; '' when none does.
export function movedEndDate(rows) {
  let moved = ''
  for (const r of rows) if (r.reviewDate && r.newEndDate) moved = r.newEndDate
  return moved
}
