import { recordKindApi } from './recordKind'

export const trainingApi = recordKindApi('training')
