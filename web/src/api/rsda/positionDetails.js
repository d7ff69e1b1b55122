import { recordKindApi } from './recordKind'

export const positionDetailsApi = recordKindApi('positionDetails')
