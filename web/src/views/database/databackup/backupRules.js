// The backup pages' own rules: the schedule's choices and its request, and the report of
// deleting backup files.
import { backupFilePath } from '@/api/database/backup'

// "00:00", "00:05", ... "23:55": the times of a day the server takes (it refuses "24:00").
export function backupTimes() {
  const times = []
  for (let minutes = 0; minutes < 24 * 60; minutes += 5) {
    const h = String(Math.floor(minutes / 60)).padStart(2, '0')
    const m = String(minutes % 60).padStart(2, '0')
    times.push(`${h}:${m}`)
  }
  return times
}

// The weekday numbers the server counts with: 1 Sunday ... 7 Saturday, offered from Monday.
export const WEEKDAYS = [
  { label: '周一', value: '2' },
  { label: '周二', value: '3' },
  { label: '周三', value: '4' },
  { label: '周四', value: '5' },
  { label: '周五', value: '6' },
  { label: '周六', value: '7' },
  { label: '周日', value: '1' }
]

// The dialog's form from the stored schedule (`data` of getAutoBackupParameters).
export function scheduleForm(data) {
  const d = data || {}
  return {
    everyDay: !!d.IsAutoBackEveryDay,
    dayTime: d.TimeOfEveryDayBackup || '',
    everyWeek: !!d.IsAutoBackEveryWeek,
    weekDay: d.WeekOfEveryWeekBackup || '',
    weekTime: d.TimeOfEveryWeekBackup || ''
  }
}

// Why the form cannot be saved, or '' when it can: a ticked choice needs its values.
export function scheduleRefusal(form) {
  if (form.everyDay && !form.dayTime) return '请选择每日自动备份的时间'
  if (form.everyWeek && (!form.weekDay || !form.weekTime)) return '请选择每周自动备份的星期和时间'
  return ''
}

export function scheduleRequest(form) {
  return {
    isBackupEveryday: !!form.everyDay,
    isBackupEveryWeek: !!form.everyWeek,
    value1: form.everyDay ? form.dayTime : '',
    weekSelect: form.everyWeek ? form.weekDay : '',
    value2: form.everyWeek ? form.weekTime : ''
  }
}

// Deletes the named backup files one after the other; a file counts as deleted only when the
// server answered the deletion with 200. `api` holds fileExit and fileDelete.
export async function deleteBackupFiles(names, api) {
  const deleted = []
  const failed = []
  for (const name of names) {
    const path = backupFilePath(name)
    try {
      const found = await api.fileExit(path)
      if (!found || found.data !== true) throw new Error('missing')
      const res = await api.fileDelete(path)
      if (!res || res.code !== 200) throw new Error('refused')
      deleted.push(name)
    } catch {
      failed.push(name)
    }
  }
  return { deleted, failed }
}

// The message after deleting, and whether it is a plain success.
export function deleteReport({ deleted, failed }) {
  const text = `已删除 ${deleted.length} 个备份文件`
  if (!failed.length) return { ok: true, text }
  return { ok: false, text: `${text}，以下 ${failed.length} 个文件删除失败：${failed.join('、')}` }
}
