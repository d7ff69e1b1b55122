import request from '@/utils/request'
import { recordKindApi } from './recordKind'

// Party fees: the seven routes and the payment summary of a person (`lastPaymentDate`,
// `totalCount`).
export const partyFeeApi = recordKindApi('partyFee', (base) => ({
  getPaymentInfoByBid: (bid) => request({ url: `${base}/getPaymentInfoByBid`, method: 'get', params: { bid } })
}))
