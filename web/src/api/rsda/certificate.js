import request from '@/utils/request'
import { recordKindApi, pictureRoutes } from './recordKind'

const REVIEWS = '/rsda/certificateReview'

// Certificates: the seven routes, the pictures, the status refresh (silent: the page runs it on
// opening) and the review rows of a certificate.
export const certificateApi = recordKindApi('certificate', (base) => ({
  ...pictureRoutes(base),
  refreshStatus: () => request({ url: `${base}/refreshStatus`, method: 'post', silent: true }),
  listReviews: (cId) => request({ url: `${REVIEWS}/list/${cId}`, method: 'get' }),
  updateReview: (row) => request({ url: `${REVIEWS}/update`, method: 'put', data: row }),
  deleteReview: (id) => request({ url: `${REVIEWS}/${id}`, method: 'delete' })
}))
