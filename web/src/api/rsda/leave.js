import request from '@/utils/request'
import { recordKindApi, pictureRoutes } from './recordKind'

// Leave records: the seven routes, the pictures, and the return marking of several at once.
export const leaveApi = recordKindApi('leave', (base) => ({
  ...pictureRoutes(base),
  batchActualReturn: (ids) => request({ url: `${base}/batchActualReturn/${ids}`, method: 'put' })
}))
