import { describe, it, expect, vi } from 'vitest'
import { filterAsyncRouter, flattenChildren, withoutHttp, filterDynamicRoutes, uniqueNames } from '@/store/modules/routeBuilder'

const components = { Layout: 'LAYOUT', ParentView: 'PARENT', InnerLink: 'INNER' }
const loadView = (v) => (v === 'system/user/index' ? 'USER_VIEW' : 'EMPTY')

// A route tree as /getRouters sends it.
const tree = () => [
  {
    name: 'System',
    path: '/system',
    component: 'Layout',
    alwaysShow: true,
    redirect: 'noRedirect',
    meta: { title: '系统管理' },
    children: [
      { name: 'User', path: 'user', component: 'system/user/index', meta: { title: '用户管理' }, children: null },
      {
        name: 'Log',
        path: 'log',
        component: 'ParentView',
        redirect: 'noRedirect',
        meta: { title: '日志' },
        children: [{ name: 'Operlog', path: 'operlog', component: 'system/operlog/index', meta: { title: '操作日志' } }]
      },
      { name: 'Empty', path: 'empty', component: 'ParentView', redirect: 'noRedirect', meta: { title: '空' }, children: [] },
      { name: 'Https://a.b', path: 'https://a.b', component: 'Layout', meta: { title: '外链' } }
    ]
  },
  { name: '', path: '/', component: 'Layout', meta: { title: '帮助' }, children: [{ name: 'Help', path: 'help', component: 'InnerLink', meta: { title: '帮助', link: 'https://h' } }] }
]

describe('routes built from the menu', () => {
  it('side menu copy: special components and views resolved, empty children dropped with their redirect', () => {
    const [system, help] = filterAsyncRouter(tree(), { components, loadView })
    expect(system.component).toBe('LAYOUT')
    expect(system.children[0].component).toBe('USER_VIEW')
    expect(system.children[1].component).toBe('PARENT')
    expect(system.children[1].children[0].component).toBe('EMPTY')
    expect(system.children[2].children).toBeUndefined()
    expect(system.children[2].redirect).toBeUndefined()
    expect(system.children[3].path).toBe('https://a.b')
    expect(help.name).toBeUndefined()
    expect(help.children[0].component).toBe('INNER')
  })

  it('router copy: ParentView children join their grandparent with the joined path; outside addresses left out', () => {
    const [system] = filterAsyncRouter(withoutHttp(tree()), { components, loadView, rewrite: true })
    expect(system.children.map((c) => c.path)).toEqual(['user', 'log/operlog', 'empty'])
    expect(system.children.some((c) => String(c.path).startsWith('http'))).toBe(false)
  })

  it('flattens nested ParentView levels', () => {
    const rows = [{ path: 'a', component: 'ParentView', children: [{ path: 'b', component: 'ParentView', children: [{ path: 'c', component: 'x' }] }] }]
    expect(flattenChildren(rows).map((r) => r.path)).toEqual(['a/b/c'])
  })

  it('adds the user-role and role-user routes only for holders of their permission', () => {
    const dyn = [{ path: '/u', permissions: ['system:user:edit'] }, { path: '/r', permissions: ['system:role:edit'] }]
    const kept = filterDynamicRoutes(dyn, (p) => p.includes('system:role:edit'), () => false)
    expect(kept.map((r) => r.path)).toEqual(['/r'])
  })

  it('keeps route names distinct', () => {
    const routes = uniqueNames([{ name: 'Index' }, { name: 'X', children: [{ name: 'Index' }] }])
    expect(routes[1].children[0].name).toBe('Index2')
  })
})

describe('view lookup', () => {
  it('finds a view by its path and gives an empty route for an unknown one', async () => {
    vi.resetModules()
    const { loadView: realLoadView } = await import('@/store/modules/permission')
    expect(typeof realLoadView('system/user/index')).toBe('function')
    expect(typeof realLoadView('baseset/nation/index')).toBe('function')
    expect(typeof realLoadView('files/baseinfo/index')).toBe('function')
    expect(realLoadView('files/nosuchpage/index')).toMatchObject({ name: 'EmptyView' })
  })
})
