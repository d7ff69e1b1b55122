import { describe, it, expect, beforeEach } from 'vitest'
import { keyedTree, treeFilter } from '@/views/files/baseinfo/treeFilter'
import { parseTemplate, templateRefusal, cardPage, cardDocument, loadCardSettings, saveCardSettings } from '@/views/files/baseinfo/personCard'
import { avatarPath, updateBody } from '@/views/files/baseinfo/personForm'
import { loadPrintSettings, savePrintSettings } from '@/utils/printSettings'
import { cellText, recordColumns } from '@/composables/useRecordPage'

// The tree as the server answers it, with a department whose dept_id (200) equals the first
// position leaf's id, and a sub-department two levels down.
const TREE = [
  {
    id: 0,
    label: '所有人员',
    children: [
      { id: 1, label: '部门', children: [
        { id: 200, label: '生产部', children: [{ id: 201, label: '一车间', children: [{ id: 202, label: '甲班' }] }] }
      ] },
      { id: 2, label: '职务', children: [{ id: 200, label: '经理' }] },
      { id: 3, label: '工种', children: [{ id: 300, label: '电工' }] },
      { id: 4, label: '职称', children: [{ id: 400, label: '工程师' }] },
      { id: 5, label: '岗位', children: [{ id: 500, label: '操作岗' }] },
      { id: 6, label: '文化程度', children: [{ id: 600, label: '本科' }] },
      { id: 7, label: '所学专业', children: [{ id: 700, label: '机械' }] },
      { id: 8, label: '政治面貌', children: [{ id: 800, label: '群众' }] },
      { id: 9, label: '婚姻状况', children: [{ id: 900, label: '已婚' }] },
      { id: 10, label: '民族', children: [{ id: 1000, label: '汉族' }] },
      { id: 11, label: '户口是否挂靠', children: [{ id: 1100, label: '是' }] },
      { id: 12, label: '性别', children: [{ id: 1200, label: '男' }] }
    ]
  }
]

// The data path to the node reached by the child indexes `at`.
function pathTo(...at) {
  const path = [TREE[0]]
  let node = TREE[0]
  for (const i of at) {
    node = node.children[i]
    path.push(node)
  }
  return path
}

describe('classification tree click', () => {
  it.each([
    ['root', pathTo(), { reset: true }],
    ['a heading', pathTo(1), { reset: true }],
    ['a department', pathTo(0, 0), { field: 'department', value: '生产部', seachModle: '1' }],
    ['a department two levels down', pathTo(0, 0, 0), { field: 'department', value: '生产部/一车间', seachModle: '1' }],
    ['a department three levels down', pathTo(0, 0, 0, 0), { field: 'department', value: '一车间/甲班', seachModle: '1' }],
    ['position leaf 200 beside department 200', pathTo(1, 0), { field: 'position', value: '经理', seachModle: '0' }],
    ['trade', pathTo(2, 0), { field: 'trade', value: '电工', seachModle: '0' }],
    ['professional', pathTo(3, 0), { field: 'professional', value: '工程师', seachModle: '0' }],
    ['jobtitle', pathTo(4, 0), { field: 'jobtitle', value: '操作岗', seachModle: '0' }],
    ['educational', pathTo(5, 0), { field: 'educational', value: '本科', seachModle: '0' }],
    ['major', pathTo(6, 0), { field: 'major', value: '机械', seachModle: '0' }],
    ['political', pathTo(7, 0), { field: 'political', value: '群众', seachModle: '0' }],
    ['marriage', pathTo(8, 0), { field: 'marriage', value: '已婚', seachModle: '0' }],
    ['nation', pathTo(9, 0), { field: 'nation', value: '汉族', seachModle: '0' }],
    ['hksfgk', pathTo(10, 0), { field: 'hksfgk', value: '是', seachModle: '0' }],
    ['sex', pathTo(11, 0), { field: 'sex', value: '男', seachModle: '0' }]
  ])('%s', (_, path, expected) => {
    expect(treeFilter(path)).toEqual(expected)
  })

  it('gives every node a unique key even where ids collide', () => {
    const keys = []
    const walk = (n) => {
      keys.push(n.key)
      ;(n.children || []).forEach(walk)
    }
    keyedTree(TREE).forEach(walk)
    expect(new Set(keys).size).toBe(keys.length)
    expect(keys).toContain('1-200')
    expect(keys).toContain('2-200')
  })
})

describe('card template validation', () => {
  const cell = (extra) => JSON.stringify({ tableRows: [[{ field: 'name', ...extra }]] })
  it.each([
    ['over 51,200 bytes', JSON.stringify({ tableRows: [], pad: 'x'.repeat(51200) }).slice(0, 51201)],
    ['not JSON', '{'],
    ['a list instead of an object', '[]'],
    ['no tableRows', '{}'],
    ['a row that is not a list', JSON.stringify({ tableRows: [{ field: 'a' }] })],
    ['span 0', cell({ colspan: 0 })],
    ['span 1.5', cell({ rowspan: 1.5 })],
    ['span "2"', cell({ colspan: '2' })],
    ['missing field', JSON.stringify({ tableRows: [[{ label: 'x' }]] })],
    ['section without field', JSON.stringify({ tableRows: [], sections: [{ show: true }] })]
  ])('refuses %s', (_, text) => {
    const r = parseTemplate(text)
    expect(r.template).toBeUndefined()
    expect(templateRefusal(r.error)).toMatch(/^JSON模板验证失败：.+/)
  })

  it('accepts exactly 51,200 bytes and whole spans', () => {
    const base = JSON.stringify({ tableRows: [[{ field: 'name', colspan: 2, rowspan: 1 }]], pad: '' })
    const text = base.replace('"pad":""', `"pad":"${'x'.repeat(51200 - base.length)}"`)
    expect(new TextEncoder().encode(text).length).toBe(51200)
    expect(parseTemplate(text).template).toBeTruthy()
  })
})

describe('personnel card', () => {
  const person = { bid: '001', name: '<b>x</b>', sex: '男', hksfgk: true, birthDate: '1990-02-03T00:00:00+08:00' }

  it('prints labels, values and cell classes as text, never markup', () => {
    const template = { tableRows: [[{ field: 'name' }, { field: 'x', label: '<img src=1 onerror=alert(1)>', value: '<i>v</i>', cellClass: '"><script>' }]] }
    const html = cardPage(person, { template })
    expect(html).not.toMatch(/<b>|<img src=1|<i>|<script>/)
    expect(html).toContain('&lt;b&gt;x&lt;/b&gt;')
    expect(html).toContain('&lt;img src=1 onerror=alert(1)&gt;')
  })

  it('holds the photo cell over four rows, "暂无照片" without a photo, hksfgk "是"', () => {
    const html = cardPage(person)
    expect(html).toMatch(/<td class="card-photo" rowspan="4">暂无照片<\/td>/)
    expect(html.indexOf('card-photo')).toBeLessThan(html.indexOf('</tr>'))
    expect(html).toMatch(/户口是否挂靠|hksfgk/)
    expect(html).toContain('>是<')
    expect(cardPage(person, { photoUrl: '/api/upFiles/p.png' })).toContain('<img src="/api/upFiles/p.png"')
    expect(cardPage(person)).toContain('1990-02-03<')
  })

  it('prints one page per person', () => {
    const doc = cardDocument([person, { ...person, name: 'y' }])
    expect(doc.match(/class="card-page"/g)).toHaveLength(2)
  })
})

describe('card and list print settings share one key', () => {
  beforeEach(() => localStorage.clear())

  it('keep each other when either saves', () => {
    saveCardSettings({ cardTitle: '员工卡', cardTitleFontSize: 30, labelFontSize: 12, contentFontSize: 13 })
    const list = loadPrintSettings('baseinfo', [{ field: 'name', title: '姓名' }])
    savePrintSettings('baseinfo', { ...list, orientation: 'landscape', titleFontSize: 20 })
    expect(loadCardSettings()).toMatchObject({ cardTitle: '员工卡', cardTitleFontSize: 30, labelFontSize: 12, contentFontSize: 13 })
    saveCardSettings({ cardTitle: '第二次' })
    expect(loadPrintSettings('baseinfo', []).orientation).toBe('landscape')
    expect(loadPrintSettings('baseinfo', []).titleFontSize).toBe(20)
    expect(loadCardSettings().cardTitle).toBe('第二次')
  })
})

describe('person form', () => {
  it.each([
    ['a stored path', '/upFiles/person/a.png', 'http://127.0.0.1:8080/api', '/upFiles/person/a.png'],
    ['the shown address', 'http://127.0.0.1:8080/api/upFiles/person/a.png', 'http://127.0.0.1:8080/api', '/upFiles/person/a.png'],
    ['an http reference elsewhere', 'http://other:9/api/upFiles/person/b.png', '', '/upFiles/person/b.png'],
    ['empty', '', 'http://x/api', '']
  ])('keeps the photo as the server path: %s', (_, value, base, expected) => {
    expect(avatarPath(value, base)).toBe(expected)
  })

  it('sends every field of the full record back, the form over it', () => {
    const detail = { id: 5, bid: '7', name: 'a', zzdjqk: 'hidden value', createBy: 'admin', avatar: '/upFiles/p.png', gongzi: '3000' }
    const body = updateBody(detail, { id: 5, bid: '7', name: 'b', avatar: '/upFiles/p.png' })
    expect(body).toEqual({ ...detail, name: 'b' })
  })
})

describe('record table', () => {
  it.each([
    ['2020-01-02T00:00:00+08:00', '2020-01-02'],
    ['2020-01-02 08:09:10', '2020-01-02'],
    [true, '是'],
    [false, '否'],
    [null, ''],
    ['2020-01-02abc', '2020-01-02abc'],
    [12.5, '12.5']
  ])('shows %j as %j', (value, text) => {
    expect(cellText(value)).toBe(text)
  })

  it('orders the columns by their index and keeps hidden ones out of the shown list', () => {
    const cols = recordColumns([
      { fieldName: 'name', fName: '姓名', indexId: 2, isShow: true, align: 'left', fWidth: 90 },
      { fieldName: 'bid', fName: '编号', indexId: 1, isShow: false, align: 'x', fWidth: 0 }
    ])
    expect(cols.map((c) => c.field)).toEqual(['bid', 'name'])
    expect(cols[0]).toMatchObject({ show: false, align: 'center', width: 100 })
    expect(cols[1]).toMatchObject({ show: true, align: 'left', width: 90 })
  })
})
