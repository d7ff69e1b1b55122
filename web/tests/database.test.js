import { describe, it, expect, vi } from 'vitest'

const backupList = vi.hoisted(() => ({ files: [] }))
vi.mock('@/api/database/backup', async (importOriginal) => ({
  ...(await importOriginal()),
  getBackFiles: async () => ({ code: 200, data: backupList.files })
}))

import { useBackupFiles } from '@/views/database/useBackupFiles'
import service from '@/utils/request'
import { startBackup, saveAutoBackupParameters } from '@/api/database/backup'
import { databaseRestore } from '@/api/database/restore'
import { clearData, clearDataByDate } from '@/api/database/clear'
import {
  backupTimes,
  WEEKDAYS,
  scheduleForm,
  scheduleRefusal,
  scheduleRequest,
  deleteBackupFiles,
  deleteReport
} from '@/views/database/databackup/backupRules'
import {
  CLEAR_KEYS,
  MASTER_DEPENDENTS,
  DATED_KEYS,
  flagsOf,
  effectiveFlags,
  isLocked,
  withChange,
  anyTicked,
  clearRequest,
  dateRangeRefusal,
  lastThirtyDays,
  clearByDateRequest
} from '@/views/database/dataclear/clearRules'

describe('automatic backup schedule', () => {
  it('offers every five minutes from 00:00 to 23:55, the times the server takes', () => {
    const times = backupTimes()
    expect(times).toHaveLength(288)
    expect(times.slice(0, 3)).toEqual(['00:00', '00:05', '00:10'])
    expect(times.slice(-3)).toEqual(['23:45', '23:50', '23:55'])
    expect(times).not.toContain('24:00')
    expect(new Set(times).size).toBe(288)
    expect(times.every((t) => /^\d\d:[0-5][05]$/.test(t))).toBe(true)
  })

  it('numbers the weekdays as the server does: Sunday 1 ... Saturday 7, listed from Monday', () => {
    expect(WEEKDAYS.map((d) => d.label + d.value).join(' ')).toBe('周一2 周二3 周三4 周四5 周五6 周六7 周日1')
  })

  it('reads the stored schedule and posts it back under the request names', () => {
    const stored = {
      IsAutoBackEveryDay: true,
      IsAutoBackEveryWeek: true,
      TimeOfEveryDayBackup: '02:30',
      WeekOfEveryWeekBackup: '1',
      TimeOfEveryWeekBackup: '23:55'
    }
    expect(scheduleRequest(scheduleForm(stored))).toEqual({
      isBackupEveryday: true,
      isBackupEveryWeek: true,
      value1: '02:30',
      weekSelect: '1',
      value2: '23:55'
    })
    // a rule switched off sends no values
    const off = scheduleForm({ ...stored, IsAutoBackEveryWeek: false })
    expect(scheduleRequest(off)).toMatchObject({ isBackupEveryWeek: false, weekSelect: '', value2: '' })
    expect(scheduleForm(null)).toEqual({ everyDay: false, dayTime: '', everyWeek: false, weekDay: '', weekTime: '' })
  })

  it.each([
    ['nothing ticked', {}, false],
    ['daily without time', { everyDay: true }, true],
    ['daily with time', { everyDay: true, dayTime: '01:00' }, false],
    ['weekly without weekday', { everyWeek: true, weekTime: '01:00' }, true],
    ['weekly without time', { everyWeek: true, weekDay: '2' }, true],
    ['weekly complete', { everyWeek: true, weekDay: '2', weekTime: '01:00' }, false],
    ['unticked rules keep stale values unchecked', { dayTime: '', weekDay: '' }, false]
  ])('refuses a ticked rule without its values: %s', (_, form, refused) => {
    expect(Boolean(scheduleRefusal({ ...scheduleForm({}), ...form }))).toBe(refused)
  })
})

describe('maintenance requests', () => {
  it.each([
    ['backup', () => startBackup(), 'post', '/database/backup/startBackup', undefined, 300000],
    ['restore', () => databaseRestore('a.sql'), 'put', '/database/restore/databaseRestore', { filename: 'a.sql' }, 300000],
    ['clearing', () => clearData({ isNation: true }), 'post', '/database/clear/clearData', { isNation: true }, 300000],
    ['clearing by date', () => clearDataByDate({ startDate: '2025-01-01' }), 'post', '/database/clear/clearDataByDate', { startDate: '2025-01-01' }, 300000],
    ['the schedule', () => saveAutoBackupParameters({ value1: '01:00' }), 'post', '/database/backup/saveAutoBackupParameters', { value1: '01:00' }, 10000]
  ])('%s goes out with its limit', async (_, send, method, path, body, timeout) => {
    const calls = []
    service.defaults.adapter = async (config) => {
      calls.push(config)
      return { data: { code: 200, msg: '成功' }, status: 200, statusText: 'OK', headers: {}, config, request: {} }
    }
    sessionStorage.clear()
    await send()
    expect(calls).toHaveLength(1)
    expect(calls[0].method).toBe(method)
    expect(calls[0].url.endsWith(path)).toBe(true)
    expect(calls[0].data === undefined ? undefined : JSON.parse(calls[0].data)).toEqual(body)
    expect(calls[0].timeout).toBe(timeout)
  })
})

describe('backup file list', () => {
  const named = (n) => Array.from({ length: n }, (_, i) => ({ id: String(i), filename: `f${i + 1}.sql` }))

  it('pages five to a page with running numbers, and steps back when the list shrinks', async () => {
    backupList.files = named(11)
    const list = useBackupFiles(5)
    await list.load()
    expect(list.pageRows.value.map((f) => f.filename)).toEqual(['f1.sql', 'f2.sql', 'f3.sql', 'f4.sql', 'f5.sql'])
    list.page.value = 3
    expect(list.pageRows.value.map((f) => f.filename)).toEqual(['f11.sql'])
    expect(list.rowNumber(0)).toBe(11)
    // the last page's only file deleted: the list shows the new last page
    backupList.files = named(10)
    await list.load()
    expect(list.page.value).toBe(2)
    expect(list.pageRows.value).toHaveLength(5)
    backupList.files = []
    await list.load()
    expect(list.page.value).toBe(1)
  })
})

describe('deleting backup files', () => {
  // A fake server: `gone` files are missing, `locked` ones refuse the deletion, `broken` ones
  // fail in transport.
  function fakeServer({ gone = [], locked = [], broken = [] } = {}) {
    const name = (p) => p.replace('/upFiles/backup/', '')
    return {
      fileExit: vi.fn(async (p) => ({ code: 200, data: !gone.includes(name(p)) })),
      fileDelete: vi.fn(async (p) => {
        if (broken.includes(name(p))) throw new Error('Network Error')
        if (locked.includes(name(p))) return { code: 500, msg: '删除失败' }
        return { code: 200, data: true }
      })
    }
  }

  it('asks for every file under the backup folder and deletes only those that exist', async () => {
    const api = fakeServer({ gone: ['b.sql'] })
    const result = await deleteBackupFiles(['a.sql', 'b.sql'], api)
    expect(api.fileExit.mock.calls.map((c) => c[0])).toEqual(['/upFiles/backup/a.sql', '/upFiles/backup/b.sql'])
    expect(api.fileDelete.mock.calls.map((c) => c[0])).toEqual(['/upFiles/backup/a.sql'])
    expect(result).toEqual({ deleted: ['a.sql'], failed: ['b.sql'] })
  })

  it('counts only the deletions answered 200 and names the others', async () => {
    const api = fakeServer({ locked: ['b.sql'], broken: ['c.sql'] })
    const result = await deleteBackupFiles(['a.sql', 'b.sql', 'c.sql', 'd.sql'], api)
    expect(result).toEqual({ deleted: ['a.sql', 'd.sql'], failed: ['b.sql', 'c.sql'] })
    expect(deleteReport(result)).toEqual({
      ok: false,
      text: '已删除 2 个备份文件，以下 2 个文件删除失败：b.sql、c.sql'
    })
  })

  it('reports a plain success when every deletion went through', async () => {
    const result = await deleteBackupFiles(['a.sql', 'b.sql'], fakeServer())
    expect(deleteReport(result)).toEqual({ ok: true, text: '已删除 2 个备份文件' })
  })

  it('a failed existence check counts as a failure, not a deletion', async () => {
    const api = { fileExit: vi.fn(async () => Promise.reject(new Error('x'))), fileDelete: vi.fn() }
    expect(await deleteBackupFiles(['a.sql'], api)).toEqual({ deleted: [], failed: ['a.sql'] })
    expect(api.fileDelete).not.toHaveBeenCalled()
  })
})

describe('clearing flags', () => {
  it('has the 27 request flags and the ten groups that hang on the master records', () => {
    expect(CLEAR_KEYS).toHaveLength(27)
    expect(new Set(CLEAR_KEYS).size).toBe(27)
    expect(MASTER_DEPENDENTS).toHaveLength(10)
    expect(MASTER_DEPENDENTS.every((k) => CLEAR_KEYS.includes(k))).toBe(true)
    expect(DATED_KEYS).toHaveLength(10)
  })

  it('ticking the master records ticks and locks the ten dependants, and only them', () => {
    const own = withChange(flagsOf(CLEAR_KEYS), 'isBaseInfo', true)
    const shown = effectiveFlags(own)
    const ticked = CLEAR_KEYS.filter((k) => shown[k])
    expect(ticked.sort()).toEqual(['isBaseInfo', ...MASTER_DEPENDENTS].sort())
    expect(CLEAR_KEYS.filter((k) => isLocked(own, k)).sort()).toEqual([...MASTER_DEPENDENTS].sort())
    // a locked box cannot be unticked
    expect(effectiveFlags(withChange(own, 'isLabor', false)).isLabor).toBe(true)
    // other groups stay free
    expect(isLocked(own, 'isUsers')).toBe(false)
    expect(withChange(own, 'isUsers', true).isUsers).toBe(true)
  })

  it('unticking the master records gives back the dependants the user had ticked', () => {
    let own = withChange(flagsOf(CLEAR_KEYS), 'isTraining', true)
    own = withChange(own, 'isBaseInfo', true)
    own = withChange(own, 'isBaseInfo', false)
    const shown = effectiveFlags(own)
    expect(CLEAR_KEYS.filter((k) => shown[k])).toEqual(['isTraining'])
    expect(isLocked(own, 'isTraining')).toBe(false)
  })

  it('sends every flag, the dependants true while the master records are ticked', () => {
    const request = clearRequest({ isBaseInfo: true, isNation: true })
    expect(Object.keys(request).sort()).toEqual([...CLEAR_KEYS].sort())
    expect(CLEAR_KEYS.filter((k) => request[k]).sort()).toEqual(['isBaseInfo', 'isNation', ...MASTER_DEPENDENTS].sort())
    expect(anyTicked(clearRequest({}))).toBe(false)
  })
})

describe('clearing by date', () => {
  it.each([
    ['', '2025-01-01', '请选择完整的时间范围（开始日期和结束日期）'],
    ['2025-01-01', null, '请选择完整的时间范围（开始日期和结束日期）'],
    ['2025-02-01', '2025-01-31', '开始日期不能晚于结束日期'],
    ['2025-01-31', '2025-01-31', ''],
    ['2024-12-31', '2025-01-01', '']
  ])('range %s .. %s', (start, end, refusal) => {
    expect(dateRangeRefusal(start, end)).toBe(refusal)
  })

  it('starts with the 30 days up to today in local days, across a month and a year end', () => {
    expect(lastThirtyDays(new Date(2025, 0, 15, 0, 30))).toEqual(['2024-12-16', '2025-01-15'])
    expect(lastThirtyDays(new Date(2025, 2, 1, 23, 59))).toEqual(['2025-01-30', '2025-03-01'])
  })

  it('sends the dates and every kind flag', () => {
    const request = clearByDateRequest('2025-01-01', '2025-01-31', { isLeaveByDate: true })
    expect(request.startDate).toBe('2025-01-01')
    expect(request.endDate).toBe('2025-01-31')
    expect(DATED_KEYS.filter((k) => request[k])).toEqual(['isLeaveByDate'])
    expect(Object.keys(request)).toHaveLength(12)
  })
})
