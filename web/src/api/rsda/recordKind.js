import request from '@/utils/request'

// The record kinds kept per person (and training): each lives under its route prefix with the
// same seven routes, the add and update routes named after the kind's capitalised name, and the
// permission strings "files:<word>:<action>".
export const RECORD_KINDS = {
  labor: { prefix: '/rsda/labor', cap: 'Labors', word: 'labor' },
  certificate: { prefix: '/rsda/certificate', cap: 'Certificate', word: 'certificate' },
  leave: { prefix: '/rsda/leave', cap: 'Leave', word: 'leave' },
  occupationInjury: { prefix: '/rsda/occupationInjury', cap: 'OccupationInjury', word: 'occupationInjury' },
  partyFee: { prefix: '/rsda/partyFee', cap: 'PartyFee', word: 'partyFee' },
  positionDetails: { prefix: '/rsda/positionDetails', cap: 'PositionDetails', word: 'positionDetails' },
  training: { prefix: '/rsda/training', cap: 'Training', word: 'training' }
}

// The actions every record page asks the server about before it acts.
export const RECORD_ACTIONS = ['add', 'edit', 'delete', 'import', 'export', 'print', 'table']

function kindOf(key) {
  const k = RECORD_KINDS[key]
  if (!k) throw new Error('unknown record kind ' + key)
  return k
}

// The prefix of the kind's permission strings ("files:leave:").
export function permissionPrefix(key) {
  return `files:${kindOf(key).word}:`
}

// The kind's seven routes as calls, plus the extras that `extras(base)` gives (functions built
// on the kind's prefix). `exportPath` is for download(), `importPath` for the import dialog.
export function recordKindApi(key, extras) {
  const { prefix: base, cap } = kindOf(key)
  const api = {
    key,
    base,
    list: (query) => request({ url: base + '/list', method: 'get', params: query }),
    get: (id) => request({ url: `${base}/${id}`, method: 'get' }),
    add: (data) => request({ url: `${base}/add${cap}`, method: 'post', data }),
    update: (data) => request({ url: `${base}/update${cap}`, method: 'put', data }),
    remove: (ids) => request({ url: `${base}/${ids}`, method: 'delete' }),
    exportPath: `/api${base}/export`,
    importPath: `${base}/importData`
  }
  return Object.assign(api, extras ? extras(base) : {})
}

// The picture routes of a kind that carries pictures: the upload (for the upload component),
// the list of a record's stored pictures and the deletion of one.
export function pictureRoutes(base, listPath = '/pictures') {
  return {
    uploadPicturePath: `/api${base}/uploadPicture`,
    pictures: (id) => request({ url: `${base}${listPath}/${id}`, method: 'get' }),
    deletePicture: (id) => request({ url: `${base}/pictures/${id}`, method: 'delete' })
  }
}
