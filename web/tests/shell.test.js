import { describe, it, expect } from 'vitest'
import fs from 'node:fs'
import path from 'node:path'
import { tabScrollLeft, wheelScrollLeft } from '@/layout/navRules'
import { headerWidth, operationWidth, textWidth } from '@/utils/tableLayout'
import { namedIcons } from '@/icons'
import { menuIconName } from '@/components/MenuIcon/names'
import { chunkReport } from '../build-tools/chunkSizes.js'

describe('the tabs bar follows the active tab', () => {
  const bar = { viewWidth: 1000, contentWidth: 3000, margin: 24 }
  it.each([
    ['a tab in view leaves the bar alone', { scrollLeft: 500, itemLeft: 900, itemWidth: 80 }, 500],
    ['a tab beyond the right end: its right edge comes in with the margin', { scrollLeft: 0, itemLeft: 1900, itemWidth: 90 }, 1014],
    ['a tab before the left end: its left edge comes in with the margin', { scrollLeft: 1500, itemLeft: 700, itemWidth: 90 }, 676],
    ['the first tab: never before the start', { scrollLeft: 800, itemLeft: 5, itemWidth: 50 }, 0],
    ['the last tab: never past the end', { scrollLeft: 0, itemLeft: 2950, itemWidth: 50 }, 2000],
    ['a tab cut at the right edge counts as hidden', { scrollLeft: 0, itemLeft: 960, itemWidth: 80 }, 64]
  ])('%s', (_, at, want) => {
    expect(tabScrollLeft({ ...bar, ...at })).toBe(want)
  })

  it('a bar that fits its tabs never scrolls', () => {
    expect(tabScrollLeft({ scrollLeft: 0, viewWidth: 1000, contentWidth: 600, itemLeft: 500, itemWidth: 100, margin: 24 })).toBe(0)
  })

  it.each([
    ['a wheel turn down moves right', 100, { deltaY: 120 }, 220],
    ['a wheel turn up moves left', 100, { deltaY: -120 }, 0],
    ['a sideways touchpad swipe wins over a smaller vertical one', 100, { deltaX: -60, deltaY: 10 }, 40],
    ['never past the end', 950, { deltaY: 120 }, 1000]
  ])('%s', (_, from, delta, want) => {
    expect(wheelScrollLeft(from, delta, 1000)).toBe(want)
  })
})

describe('list table columns', () => {
  it('a four-character header gets more than the 80 px it wrapped in, and grows with sorting and longer texts', () => {
    expect(headerWidth('用户账号')).toBeGreaterThan(80)
    expect(headerWidth('用户账号', { sortable: true })).toBeGreaterThan(headerWidth('用户账号'))
    expect(headerWidth('最后登录时间')).toBeGreaterThan(headerWidth('用户账号'))
    expect(headerWidth('IP')).toBeLessThan(headerWidth('地址'))
    expect(headerWidth('备注', { atLeast: 140 })).toBe(140)
  })

  it('counts full-width characters wide and others narrow', () => {
    expect(textWidth('张三（一）')).toBe(5 * 14)
    expect(textWidth('ab1')).toBe(3 * 9)
  })

  it('the operation column holds its buttons and never drops below its header', () => {
    expect(operationWidth({ icons: 1 })).toBe(headerWidth('操作'))
    // Four icon buttons as the browser lays them out: 20 px each, 12 px apart, 12 px padding.
    expect(operationWidth({ icons: 4 })).toBeGreaterThanOrEqual(4 * 20 + 3 * 12 + 24)
    expect(operationWidth({ texts: ['修改', '恢复默认值'] })).toBeGreaterThan(operationWidth({ texts: ['修改', '删除'] }))
    expect(operationWidth({ texts: ['取消授权'] })).toBeGreaterThanOrEqual(20 + 6 + 4 * 14 + 24)
  })
})

// Templates name icons by text; an icon that is not registered renders as nothing at all.
describe('icons named in templates', () => {
  const root = path.resolve(__dirname, '../src')
  const files = []
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name)
      if (e.isDirectory()) walk(p)
      else if (p.endsWith('.vue')) files.push(p)
    }
  }
  walk(root)

  function namesIn(text) {
    const template = (text.match(/<template>[\s\S]*<\/template>/) || [''])[0]
    const names = new Set()
    for (const m of template.matchAll(/\sicon="([A-Z][A-Za-z]+)"/g)) names.add(m[1])
    for (const m of template.matchAll(/<el-icon[^>]*>\s*<([A-Z][A-Za-z]+)[\s/>]/g)) names.add(m[1])
    for (const m of template.matchAll(/<component :is="([^"]+)"/g)) {
      for (const q of m[1].matchAll(/'([A-Z][A-Za-z]+)'/g)) names.add(q[1])
    }
    return names
  }

  it('finds the names it looks for', () => {
    const sample = `<template><el-button icon="Search" /><el-icon class="x"><Lock /></el-icon><el-icon><component :is="a ? 'View' : 'Hide'" /></el-icon></template>`
    expect([...namesIn(sample)].sort()).toEqual(['Hide', 'Lock', 'Search', 'View'])
  })

  it('every one is registered', () => {
    const missing = []
    for (const f of files) {
      for (const name of namesIn(fs.readFileSync(f, 'utf8'))) {
        if (!(name in namedIcons)) missing.push(`${path.relative(root, f)}: ${name}`)
      }
    }
    expect(missing).toEqual([])
  })
})

describe('menu icon names', () => {
  const known = (n) => ['Menu', 'Setting', 'FirstAidKit', 'UserFilled'].includes(n)
  it.each([
    ['', 'Menu'],
    ['#', 'Menu'],
    ['Setting', 'Setting'],
    ['first-aid-kit', 'FirstAidKit'],
    ['system', 'Setting'],
    ['PEOPLES', 'UserFilled'],
    ['Van', '']
  ])('%j stands for %j', (icon, want) => {
    expect(menuIconName(icon, known)).toBe(want)
  })
})

describe('build size report', () => {
  const views = '/w/src/views'
  it('names the entry and the largest chunk whose module is a view', () => {
    const report = chunkReport(
      [
        { fileName: 'static/js/index-a.js', isEntry: true, facadeModuleId: '/w/src/main.js', size: 581240 },
        { fileName: 'static/js/global-b.js', isEntry: false, facadeModuleId: '/w/node_modules/x/global.js', size: 174714 },
        { fileName: 'static/js/shared-c.js', isEntry: false, facadeModuleId: null, size: 90000 },
        { fileName: 'static/js/user-d.js', isEntry: false, facadeModuleId: '/w/src/views/system/user/index.vue', size: 7305 },
        { fileName: 'static/js/others-e.js', isEntry: false, facadeModuleId: '/w/src/views/system/others/index.vue', size: 17756 },
        { fileName: 'static/js/viewsX-f.js', isEntry: false, facadeModuleId: '/w/src/viewsX/a.vue', size: 99999 }
      ],
      views
    )
    expect(report).toBe(
      'main script static/js/index-a.js 581,240 bytes\n' +
        'largest view chunk static/js/others-e.js 17,756 bytes (system/others/index.vue)'
    )
  })
})
