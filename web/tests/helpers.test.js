import { describe, it, expect, vi } from 'vitest'
import { applyMaskedEdit, maskOf } from '@/utils/maskedInput'
import { getLightColor, getDarkColor, handleThemeStyle } from '@/utils/theme'
import { tokenIdOf } from '@/utils/auth'
import { messageWithBreaks } from '@/utils/html'
import { pageAfterSizeChange, trimTexts } from '@/utils'
import { hasPermissionIn, hasRoleIn } from '@/utils/permission'
import { exportPlan } from '@/components/ExportMenu/plan'
import { isSpreadsheetName, importUploadUrl } from '@/components/ImportDialog/rules'
import { departmentPath } from '@/views/utils/deptPath'
import { formFromSettings, saveRequestOf, pictureRefusal, SAVE_KEYS } from '@/views/system/others/settings'
import { hiddenMenuIds, withoutHiddenMenus, menuIdsToSave } from '@/views/system/role/menuTree'
import { createNoticePoller, badgeOf } from '@/utils/noticePoller'
import { handleTree } from '@/utils/tree'

describe('masked password field', () => {
  it.each([
    ['typing at the end', 'abc', '●●●d', 4, 'abcd'],
    ['deleting the second character', 'abcd', '●●●', 1, 'acd'],
    ['replacing a selection', 'abcd', '●x●', 2, 'axd'],
    ['pasting at the start', 'ab', 'xy●●', 2, 'xyab'],
    ['clearing everything', 'secret', '', 0, ''],
    ['typing into an empty field', '', 'p', 1, 'p']
  ])('%s', (_, real, shown, caret, expected) => {
    expect(applyMaskedEdit(real, shown, caret)).toBe(expected)
  })

  it('shows one ● per character', () => {
    expect(maskOf('密码ab')).toBe('●●●●')
  })
})

describe('theme colour shades', () => {
  it('moves channels towards white and scales them down by tenths', () => {
    expect(getLightColor('#409EFF', 5)).toBe('#a0cfff')
    expect(getLightColor('#409EFF', 9)).toBe('#ecf5ff')
    expect(getDarkColor('#409EFF', 2)).toBe('#337ecc')
    expect(getDarkColor('#000000', 5)).toBe('#000000')
  })

  it('sets the primary colour and nine shades each way', () => {
    handleThemeStyle('#ff0000')
    const style = document.documentElement.style
    expect(style.getPropertyValue('--el-color-primary')).toBe('#ff0000')
    expect(style.getPropertyValue('--el-color-primary-light-1')).toBe('#ff1a1a')
    expect(style.getPropertyValue('--el-color-primary-dark-9')).toBe('#1a0000')
  })
})

describe('session id of a token', () => {
  const enc = (o) => btoa(JSON.stringify(o)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')
  it('reads the uuid claim of the base64url payload', () => {
    expect(tokenIdOf(`h.${enc({ uuid: 'a-b-c', iss: 'x' })}.sig`)).toBe('a-b-c')
  })
  it.each([[''], ['nodots'], ['a.!!!.c'], [`a.${enc({ sub: 1 })}.c`]])('gives "" for %s', (token) => {
    expect(tokenIdOf(token)).toBe('')
  })
})

describe('import result text', () => {
  it('keeps the row breaks and shows everything else as text', () => {
    expect(messageWithBreaks('导入失败，共 2 条数据错误，错误如下：<br/>1、错误：<img src=x onerror=alert(1)><br/>2、错误：b')).toBe(
      '导入失败，共 2 条数据错误，错误如下：<br/>1、错误：&lt;img src=x onerror=alert(1)&gt;<br/>2、错误：b'
    )
  })
})

describe('list page rules', () => {
  it.each([
    [3, 10, 25, 3],
    [3, 20, 25, 1],
    [2, 50, 60, 2],
    [1, 10, 0, 1]
  ])('page %i at size %i of %i rows stays %i', (page, size, total, expected) => {
    expect(pageAfterSizeChange(page, size, total)).toBe(expected)
  })

  it('trims every text of a dialog form', () => {
    expect(trimTexts({ a: ' x ', b: 2, c: null })).toEqual({ a: 'x', b: 2, c: null })
  })

  it('plans the three downloads', () => {
    const query = { pageNum: 2, pageSize: 10, userName: 'a' }
    expect(exportPlan('template', { title: '用户数据' })).toEqual({
      params: { isTemplate: true },
      filename: '用户数据导入模板.xlsx'
    })
    expect(exportPlan('page', { query, ids: [3], recordKind: 'user', title: '用户', rows: [{}], now: 7 })).toEqual({
      params: { pageNum: 2, pageSize: 10, userName: 'a', isTemplate: false },
      filename: 'user_7.xlsx'
    })
    expect(exportPlan('all', { query, ids: [3, 5], recordKind: 'user', title: '用户', rows: [{}], now: 7 }).params.selections).toBe('3,5')
    expect(exportPlan('all', { query, ids: [], recordKind: 'user', title: '用户', rows: [{}], now: 7 }).params.selections).toBe('all')
    expect(exportPlan('page', { query, ids: [], recordKind: 'nation', title: '民族类型', rows: [] }).refused).toBe(
      '表格内没有可导出的民族类型数据！'
    )
  })

  it('imports take only xls and xlsx and go to the page origin', () => {
    expect(['a.xls', 'b.XLSX', 'c.xlsx'].every(isSpreadsheetName)).toBe(true)
    expect(['a.csv', 'xlsx', 'a.xlsx.exe', ''].some(isSpreadsheetName)).toBe(false)
    expect(importUploadUrl('http://pc1:8080', 'baseset/nation')).toBe('http://pc1:8080/api/baseset/nation/importData')
  })
})

describe('permission marks', () => {
  it('the wildcard or any listed string passes; admin passes every role mark', () => {
    expect(hasPermissionIn(['*:*:*'], ['system:user:add'])).toBe(true)
    expect(hasPermissionIn(['system:user:edit', 'system:user:add'], ['system:user:add'])).toBe(true)
    expect(hasPermissionIn(['system:user:edit'], ['system:user:add'])).toBe(false)
    expect(hasPermissionIn(['system:user:'], ['system:user:add'])).toBe(false)
    expect(hasRoleIn(['admin'], ['editor'])).toBe(true)
    expect(hasRoleIn(['common'], ['editor'])).toBe(false)
  })
})

describe('department picker path', () => {
  const tree = [
    {
      id: 100,
      label: '部门列表',
      children: [
        { id: 101, label: 'A', children: [{ id: 103, label: 'B', children: [{ id: 104, label: 'C', children: [] }] }] },
        { id: 102, label: '财务部', children: [] }
      ]
    }
  ]
  it.each([
    [102, '财务部'],
    [103, 'A/B'],
    [104, 'A/B/C'],
    [999, '']
  ])('department %i gives "%s"', (id, path) => {
    expect(departmentPath(tree, id)).toBe(path)
  })
})

describe('settings page', () => {
  it('shows missing or zero numbers as their defaults', () => {
    const form = formFromSettings({ loginfoNumber: 0, operNumber: 80, leftWidth: null, isPic: 1 })
    expect(form).toMatchObject({ loginfoNumber: 50, operNumber: 80, leftWidth: 16, idLength: 1, birthdayReminderDays: 7, laborReminderDays: 10, isPic: true, backgroundPicurl: '' })
  })

  it('saves exactly the fourteen user settings', () => {
    const req = saveRequestOf({ ...formFromSettings({}), lastBackDate: 'x', id: 1 })
    expect(Object.keys(req)).toEqual(SAVE_KEYS)
    expect(SAVE_KEYS).toHaveLength(14)
  })

  it.each([
    [{ type: 'image/png', size: 100 }, ''],
    [{ type: 'image/jpg', size: 5 * 1024 * 1024 - 1 }, ''],
    [{ type: 'image/gif', size: 100 }, '只能上传 JPG/PNG 格式的图片！'],
    [{ type: 'image/jpeg', size: 5 * 1024 * 1024 }, '图片大小不能超过 5MB！']
  ])('background picture %j: "%s"', (file, refusal) => {
    expect(pictureRefusal(file)).toBe(refusal)
  })
})

describe('role menu tree', () => {
  const tree = [
    { id: 1, label: '系统管理', children: [{ id: 100, label: '用户管理' }, { id: 102, label: '菜单管理' }] },
    { id: 2, label: '我的消息' }
  ]
  it('hides the two fixed entries and always sends their ids', () => {
    expect(withoutHiddenMenus(tree)).toEqual([{ id: 1, label: '系统管理', children: [{ id: 100, label: '用户管理' }] }])
    const hidden = hiddenMenuIds(tree)
    expect(hidden.sort()).toEqual([102, 2])
    expect(menuIdsToSave([100], [1], true, hidden)).toEqual([100, 1, 102, 2])
    expect(menuIdsToSave([100], [1], false, hidden)).toEqual([100, 102, 2])
  })

  it('nests flat rows by parent id', () => {
    const rows = [{ menuId: 1, parentId: 0 }, { menuId: 2, parentId: 1 }, { menuId: 3, parentId: 9 }]
    const nested = handleTree(rows, 'menuId')
    expect(nested.map((n) => n.menuId)).toEqual([1, 3])
    expect(nested[0].children.map((n) => n.menuId)).toEqual([2])
  })
})

describe('notice poller', () => {
  function fakeDoc(state = 'visible') {
    const listeners = {}
    return {
      visibilityState: state,
      addEventListener: (t, f) => (listeners[t] = f),
      removeEventListener: (t) => delete listeners[t],
      fire: (t) => listeners[t] && listeners[t]()
    }
  }

  it('asks at start and every 30 s while visible, at once on becoming visible, never after stop', async () => {
    vi.useFakeTimers()
    try {
      const doc = fakeDoc()
      const fetchCount = vi.fn(async () => ({ code: 200, data: 4 }))
      const onCount = vi.fn()
      const p = createNoticePoller({ fetchCount, onCount, doc })
      p.start()
      await vi.advanceTimersByTimeAsync(0)
      expect(fetchCount).toHaveBeenCalledTimes(1)
      expect(onCount).toHaveBeenCalledWith(4)
      await vi.advanceTimersByTimeAsync(30000)
      expect(fetchCount).toHaveBeenCalledTimes(2)
      doc.visibilityState = 'hidden'
      await vi.advanceTimersByTimeAsync(60000)
      expect(fetchCount).toHaveBeenCalledTimes(2)
      doc.visibilityState = 'visible'
      doc.fire('visibilitychange')
      await vi.advanceTimersByTimeAsync(0)
      expect(fetchCount).toHaveBeenCalledTimes(3)
      p.stop()
      await vi.advanceTimersByTimeAsync(90000)
      expect(fetchCount).toHaveBeenCalledTimes(3)
    } finally {
      vi.useRealTimers()
    }
  })

  it('keeps the count on a failure or another code; an absent count is 0', async () => {
    const onCount = vi.fn()
    const replies = [Promise.reject(new Error('x')), Promise.resolve({ code: 500 }), Promise.resolve({ code: 200 })]
    const p = createNoticePoller({ fetchCount: () => replies.shift(), onCount, doc: fakeDoc() })
    p.start()
    await p.refresh()
    await p.refresh()
    p.stop()
    expect(onCount.mock.calls).toEqual([[0]])
  })

  it.each([
    [0, { hidden: true, dot: false }],
    [9, { hidden: false, dot: false, value: 9 }],
    [10, { hidden: false, dot: true }]
  ])('badge for %i', (n, expected) => {
    expect(badgeOf(n)).toMatchObject(expected)
  })
})
