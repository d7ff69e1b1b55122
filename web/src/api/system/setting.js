import request from '@/utils/request'

export function getSettingInfo(config = {}) {
  return request({ url: '/system/setting/info', method: 'get', ...config })
}

// The system's base settings (`leftWidth`, ...); pages that only want a layout hint
// ask quietly. The server answers it under the backup routes, where it has always been.
export function getBaseSet(config = {}) {
  return request({ url: '/database/backup/getBaseSet', method: 'get', ...config })
}

export function saveSetting(data) {
  return request({ url: '/system/setting/save', method: 'post', data })
}

export function uploadBackground(formData) {
  return request({
    url: '/system/setting/uploadBackground',
    method: 'post',
    data: formData,
    timeout: 60000
  })
}

export function clearBackground() {
  return request({ url: '/system/setting/clearBackground', method: 'post' })
}

// The settings reply's record: `data`, or `data.data` when nested.
export function settingsOf(res) {
  const d = res && res.data
  if (d && typeof d === 'object' && d.data && typeof d.data === 'object') return d.data
  return d || {}
}
