import request, { download } from '@/utils/request'

// Dumps and restores of the whole database may run for minutes.
export const MAINTENANCE_TIMEOUT = 300 * 1000

// Where the server keeps the dumps, as the common file routes name it.
export const BACKUP_FOLDER = '/upFiles/backup/'

export function backupFilePath(name) {
  return BACKUP_FOLDER + name
}

export function getLastBackupDateTime() {
  return request({ url: '/database/backup/getLastBackupDateTime', method: 'get' })
}

export function startBackup() {
  return request({ url: '/database/backup/startBackup', method: 'post', timeout: MAINTENANCE_TIMEOUT })
}

export function getBackFiles() {
  return request({ url: '/database/backup/getBackFiles', method: 'get' })
}

export function getAutoBackupParameters() {
  return request({ url: '/database/backup/getAutoBackupParameters', method: 'get' })
}

// { isBackupEveryday, isBackupEveryWeek, value1, weekSelect, value2 }
export function saveAutoBackupParameters(data) {
  return request({ url: '/database/backup/saveAutoBackupParameters', method: 'post', data })
}

// Saves one dump of the backup folder under its own name.
export function downloadBackupFile(name, config = {}) {
  return download('/api/common/download', { filename: backupFilePath(name) }, name, {
    method: 'get',
    ...config
  })
}
