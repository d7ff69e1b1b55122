// The settings page shows missing or zero values as these.
export const SHOWN_DEFAULTS = {
  loginfoNumber: 50,
  operNumber: 50,
  leftWidth: 16,
  idLength: 1,
  birthdayReminderDays: 7,
  laborReminderDays: 10,
  reviewReminderDays: 10,
  leaveReminderDays: 10
}

export const SAVE_KEYS = [
  'isadd',
  'idLength',
  'leftWidth',
  'birthdayReminderDays',
  'laborReminderDays',
  'reviewReminderDays',
  'leaveReminderDays',
  'isNickName',
  'isPic',
  'backgroundPicurl',
  'isReminderLoginfo',
  'loginfoNumber',
  'isReminderOperinfo',
  'operNumber'
]

export function formFromSettings(s) {
  const form = {}
  for (const key of SAVE_KEYS) form[key] = s ? s[key] : undefined
  for (const [key, value] of Object.entries(SHOWN_DEFAULTS)) {
    if (!Number(form[key])) form[key] = value
  }
  for (const key of ['isadd', 'isNickName', 'isPic', 'isReminderLoginfo', 'isReminderOperinfo']) form[key] = !!form[key]
  form.backgroundPicurl = form.backgroundPicurl || ''
  return form
}

export function saveRequestOf(form) {
  const out = {}
  for (const key of SAVE_KEYS) out[key] = form[key]
  return out
}

export const PICTURE_TYPES = ['image/jpeg', 'image/png', 'image/jpg']
export const PICTURE_LIMIT = 5 * 1024 * 1024

// Why a background picture is refused, or '' when it may be uploaded.
export function pictureRefusal(file) {
  if (!PICTURE_TYPES.includes(file.type)) return '只能上传 JPG/PNG 格式的图片！'
  if (!(file.size < PICTURE_LIMIT)) return '图片大小不能超过 5MB！'
  return ''
}
