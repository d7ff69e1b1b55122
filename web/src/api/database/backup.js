import request from '@/utils/request'

// The system's base settings (`leftWidth`, ...); pages that only want a layout hint ask quietly.
export function getBaseSet(config = {}) {
  return request({ url: '/database/backup/getBaseSet', method: 'get', ...config })
}
