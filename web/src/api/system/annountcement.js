import request from '@/utils/request'

export function listAnnountcement(query) {
  return request({ url: '/system/annountcement/list', method: 'get', params: query })
}

export function getAnnountcement(id) {
  return request({ url: '/system/annountcement/' + encodeURIComponent(id), method: 'get' })
}

export function addAnnountcement(data) {
  return request({ url: '/system/annountcement/addAnnountCement', method: 'post', data })
}

export function updateAnnountcement(data) {
  return request({ url: '/system/annountcement/updateAnnountCement', method: 'put', data })
}

// `ids`: the ids joined by ",".
export function delAnnountcement(ids) {
  return request({ url: '/system/annountcement/' + ids, method: 'delete' })
}

// `id`: one id or a list of them.
export function releaseAnnountcement(id) {
  return request({ url: '/system/annountcement/doReleaseData', method: 'put', data: { id } })
}

// The id travels in the query string.
export function revokeAnnountcement(id) {
  return request({ url: '/system/annountcement/doReovkeAnnountCement', method: 'put', params: { id } })
}
