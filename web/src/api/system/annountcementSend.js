import request from '@/utils/request'

// The signed-in user's inbox.
export function listAnnountcementSend(query) {
  return request({ url: '/system/annountcementSend/list', method: 'get', params: query })
}

// `id`: one delivery id, or a list of them.
export function markAnnountcementSendRead(id) {
  return request({ url: '/system/annountcementSend/editAnnountCementSendById', method: 'put', data: { id } })
}

// `ids`: a list of delivery ids.
export function delAnnountcementSend(ids) {
  return request({ url: '/system/annountcementSend/delCementSendById', method: 'put', data: { ids } })
}
