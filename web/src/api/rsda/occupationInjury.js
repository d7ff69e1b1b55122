import { recordKindApi, pictureRoutes } from './recordKind'

// Work injuries: the seven routes and the pictures.
export const occupationInjuryApi = recordKindApi('occupationInjury', (base) => pictureRoutes(base))
