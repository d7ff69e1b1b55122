import { describe, it, expect, beforeEach } from 'vitest'
import { defineComponent, h, ref, nextTick } from 'vue'
import { mount, flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createRouter, createMemoryHistory } from 'vue-router'
import { filterAsyncRouter, uniqueNames, withoutHttp } from '@/store/modules/routeBuilder'
import { topEntries, entryOf, sideDirectory, sideRoutes, topChoice } from '@/layout/navRules'
import useTagsViewStore from '@/store/modules/tagsView'
import usePermissionStore from '@/store/modules/permission'
import AppMain from '@/layout/components/AppMain.vue'
import Cookies from 'js-cookie'
import useAppStore from '@/store/modules/app'

// The top-menu copy of a route tree as the server sends it: directories with pages, a
// directory with a ParentView level, a top-level page (wrapped in "/"), a top-level inner link,
// a hidden directory and an outside address.
const tree = () => [
  {
    name: 'Files',
    path: '/files',
    alwaysShow: true,
    meta: { title: '人事档案', icon: 'files' },
    children: [
      { name: 'Hidden', path: 'secret', hidden: true, meta: { title: '隐藏' } },
      { name: 'Baseinfo', path: 'baseinfo', meta: { title: '基础档案' } },
      { name: 'Labor', path: 'labor', meta: { title: '劳动合同' } }
    ]
  },
  {
    name: 'System',
    path: '/system',
    alwaysShow: true,
    meta: { title: '系统管理', icon: 'system' },
    children: [
      { name: 'Outside', path: 'https://x.example/doc', meta: { title: '外部文档' } },
      {
        name: 'Log',
        path: 'log',
        alwaysShow: true,
        meta: { title: '日志' },
        children: [{ name: 'Operlog', path: 'operlog', query: '{"t":"1"}', meta: { title: '操作日志' } }]
      }
    ]
  },
  { name: 'Secret', path: '/secret', hidden: true, alwaysShow: true, meta: { title: '不显示' }, children: [{ name: 'S', path: 's', meta: { title: 's' } }] },
  { path: '/', meta: { title: '人员统计' }, children: [{ name: 'Chart', path: 'chart', meta: { title: '人员统计', icon: 'chart' } }] },
  { path: '/', meta: { title: '帮助' }, children: [{ name: 'Help', path: 'help/site', meta: { title: '帮助', link: 'https://help' } }] },
  { name: 'Https://a.b', path: 'https://a.b', meta: { title: '外链' } }
]

describe('both menus: top entries and the side menu', () => {
  it('lists one top entry per visible top-level row, top-level pages as their page', () => {
    const entries = topEntries(tree())
    expect(entries.map((e) => [e.path, e.title, e.children.length])).toEqual([
      ['/files', '人事档案', 2],
      ['/system', '系统管理', 2],
      ['/chart', '人员统计', 0],
      ['/help/site', '帮助', 0],
      ['https://a.b', '外链', 0]
    ])
    expect(sideRoutes(entries, '/files').map((r) => r.path)).toEqual(['/files/baseinfo', '/files/labor'])
    expect(sideRoutes(entries, '/system').map((r) => r.path)).toEqual(['https://x.example/doc', '/system/log'])
    expect(sideRoutes(entries, '/chart')).toEqual([])
  })

  it.each([
    ['a page of a directory', '/system/log/operlog', '', '/system'],
    ['a page of another directory wins over the previous choice', '/files/labor', '/system', '/files'],
    ['the home page keeps the previous directory', '/index', '/system', '/system'],
    ['a top-level page keeps the previous directory', '/chart', '/system', '/system'],
    ['first start on the home page takes the first directory', '/index', '', '/files'],
    ['a previous choice that is no directory is dropped', '/index', '/chart', '/files'],
    ['a path that only shares a prefix belongs to no directory', '/filesx/a', '/system', '/system']
  ])('side menu for %s', (_, path, previous, expected) => {
    expect(sideDirectory(topEntries(tree()), path, previous)).toBe(expected)
  })

  it('highlights the entry a path lies under, top-level pages included', () => {
    const entries = topEntries(tree())
    expect(entryOf(entries, '/chart').path).toBe('/chart')
    expect(entryOf(entries, '/files/baseinfo').path).toBe('/files')
    expect(entryOf(entries, '/index')).toBeNull()
  })

  it.each([
    ['a directory shows its children and opens its first visible page', '/files', { kind: 'directory', side: '/files', to: { path: '/files/baseinfo' } }],
    ['first page found below a nested level, outside addresses skipped', '/system', { kind: 'directory', side: '/system', to: { path: '/system/log/operlog', query: { t: '1' } } }],
    ['an entry without children is opened', '/chart', { kind: 'page', to: { path: '/chart' } }],
    ['an outside address opens in a new window', 'https://a.b', { kind: 'external', href: 'https://a.b' }]
  ])('choosing %s', (_, path, expected) => {
    const entries = topEntries(tree())
    expect(topChoice(entries.find((e) => e.path === path))).toEqual(expected)
  })

  it('the store follows the route and keeps a chosen directory for pages outside the menu', () => {
    setActivePinia(createPinia())
    const store = usePermissionStore()
    store.topbarRouters = tree()
    store.followRoute('/index')
    expect(store.mixedSidebarRouters.map((r) => r.meta.title)).toEqual(['基础档案', '劳动合同'])
    store.showSideOf('/system')
    store.followRoute('/user/profile')
    expect(store.mixedSidebarRouters.map((r) => r.meta.title)).toEqual(['外部文档', '日志'])
    store.followRoute('/files/labor')
    expect(store.sideTop).toBe('/files')
  })
})

// A page whose state shows whether it was kept: its file name gives it the inferred name
// "index", as the views have.
const statefulView = (label) =>
  defineComponent({
    __name: 'index',
    setup() {
      const text = ref('')
      return () => h('input', { class: label, value: text.value, onInput: (e) => (text.value = e.target.value) })
    }
  })

const components = { Layout: { render: () => null }, ParentView: { render: () => null }, InnerLink: { render: () => null } }

describe('pages of open tabs stay alive', () => {
  let views
  beforeEach(() => {
    setActivePinia(createPinia())
    views = { 'baseset/nation/index': statefulView('nation'), 'baseset/trade/index': statefulView('trade') }
  })
  const loadView = (v) => () => Promise.resolve({ default: views[v] })

  // The router copy: two rows may show the same view and may share a name.
  const rows = () => [
    {
      name: 'Baseset',
      path: '/baseset',
      component: 'Layout',
      children: [
        { name: 'Nation', path: 'nation', component: 'baseset/nation/index', meta: { title: '民族' } },
        { name: 'Trade', path: 'trade', component: 'baseset/trade/index', meta: { title: '工种', noCache: true } },
        { name: 'Nation', path: 'nation-view', component: 'baseset/nation/index', meta: { title: '民族查看' } },
        { name: 'Help', path: 'help', component: 'InnerLink', meta: { title: '帮助' } }
      ]
    }
  ]

  it('gives every view of the router copy its own copy named after the route', async () => {
    const [dir] = filterAsyncRouter(uniqueNames(withoutHttp(rows())), { components, loadView, rewrite: true })
    const loaded = await Promise.all(dir.children.slice(0, 3).map((r) => r.component()))
    expect(dir.children.map((r) => r.name)).toEqual(['Nation', 'Trade', 'Nation2', 'Help'])
    expect(loaded.map((c) => c.name)).toEqual(['Nation', 'Trade', 'Nation2'])
    expect(loaded[0]).not.toBe(loaded[2])
    expect(views['baseset/nation/index'].name).toBeUndefined()
    expect(await dir.children[0].component()).toBe(loaded[0])
    expect(dir.children[3].component).toBe(components.InnerLink)
    expect(dir.component).toBe(components.Layout)
  })

  async function mountShell() {
    const [dir] = filterAsyncRouter(uniqueNames(rows()), { components, loadView, rewrite: true })
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/', component: { render: () => null } }, ...dir.children.map((c) => ({ ...c, path: '/baseset/' + c.path }))]
    })
    const tags = useTagsViewStore()
    router.beforeEach((to) => {
      if (to.name) tags.addView(to)
    })
    const wrapper = mount(AppMain, { global: { plugins: [router] } })
    const go = async (path) => {
      await router.push(path)
      await flushPromises()
      await nextTick()
    }
    const type = async (cls, text) => {
      const input = wrapper.find('input.' + cls)
      input.element.value = text
      await input.trigger('input')
    }
    const value = (cls) => wrapper.find('input.' + cls).element.value
    return { go, type, value, tags }
  }

  it('keeps a page between tab switches, drops it when its tab is closed or refreshed', async () => {
    const { go, type, value, tags } = await mountShell()
    await go('/baseset/nation')
    await type('nation', '回')
    await go('/baseset/nation-view')
    expect(value('nation')).toBe('')
    await type('nation', '满')
    await go('/baseset/nation')
    expect(value('nation')).toBe('回')
    await go('/baseset/nation-view')
    expect(value('nation')).toBe('满')

    tags.delView({ path: '/baseset/nation', name: 'Nation' })
    await nextTick()
    await go('/baseset/nation')
    expect(value('nation')).toBe('')
    await type('nation', '藏')
    tags.delCachedView({ name: 'Nation' })
    await nextTick()
    await go('/baseset/nation-view')
    await go('/baseset/nation')
    expect(value('nation')).toBe('')
  })

  it('does not keep a page whose route says noCache', async () => {
    const { go, type, value, tags } = await mountShell()
    await go('/baseset/trade')
    await type('trade', '电工')
    await go('/baseset/nation')
    await go('/baseset/trade')
    expect(value('trade')).toBe('')
    expect(tags.cachedViews).toEqual(['Nation'])
  })
})

describe('the side menu folds by itself in a narrow window', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    Cookies.remove('sidebarStatus')
  })
  it('folds below 1200 px, keeps the toggle, and gives back the stored choice when wide again', () => {
    const app = useAppStore()
    app.fitToWidth(1440)
    expect(app.sidebar.opened).toBe(true)
    app.fitToWidth(1199)
    expect(app.sidebar.opened).toBe(false)
    app.toggleSideBar()
    expect(app.sidebar.opened).toBe(true)
    app.fitToWidth(1024) // still narrow: the toggle's choice stands
    expect(app.sidebar.opened).toBe(true)
    app.toggleSideBar()
    app.fitToWidth(1200)
    expect(app.sidebar.opened).toBe(false) // the stored choice, the toggle's last
    Cookies.set('sidebarStatus', 1)
    app.fitToWidth(800)
    expect(app.sidebar.opened).toBe(false)
    expect(Cookies.get('sidebarStatus')).toBe('1') // folding stores nothing
    app.fitToWidth(1600)
    expect(app.sidebar.opened).toBe(true)
  })
})
