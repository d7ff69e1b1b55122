import { createWebHistory, createRouter } from 'vue-router'
import Layout from '@/layout/index.vue'
import { namedView } from '@/store/modules/routeBuilder'

// Routes every visitor has. `hidden` keeps a route out of the side menu; `meta.affix` makes its
// tab permanent.
export const constantRoutes = [
  {
    path: '/redirect',
    component: Layout,
    hidden: true,
    children: [{ path: '/redirect/:path(.*)', component: () => import('@/views/redirect/index.vue') }]
  },
  { path: '/login', component: () => import('@/views/login.vue'), hidden: true },
  { path: '/:pathMatch(.*)*', component: () => import('@/views/error/404.vue'), hidden: true },
  { path: '/401', component: () => import('@/views/error/401.vue'), hidden: true },
  { path: '', redirect: '/login', hidden: true },
  {
    path: '/index',
    component: Layout,
    hidden: true,
    children: [
      {
        path: '',
        component: () => import('@/views/index.vue'),
        name: 'Index',
        meta: { title: '首页', icon: 'HomeFilled', affix: true }
      }
    ]
  },
  {
    path: '/user',
    component: Layout,
    hidden: true,
    redirect: 'noredirect',
    children: [
      {
        path: 'profile/:activeTab?',
        component: () => import('@/views/system/user/profile/index.vue'),
        name: 'Profile',
        meta: { title: '个人中心', icon: 'User' }
      }
    ]
  },
  // The bell opens the inbox for every signed-in user, whatever menus the role holds. Where the
  // role has the menu entry too, its route has the same path and this one, added first, is the
  // one matched (the same view; the menu entry is lit by the path).
  {
    path: '/system/myannountcement',
    component: Layout,
    hidden: true,
    children: [
      {
        path: '',
        component: namedView(() => import('@/views/system/myannountcement/index.vue'), 'NoticeInbox'),
        name: 'NoticeInbox',
        meta: { title: '我的消息', icon: 'message' }
      }
    ]
  }
]

// Routes added only for holders of their permission.
export const dynamicRoutes = [
  {
    path: '/system/user-auth',
    component: Layout,
    hidden: true,
    permissions: ['system:user:edit'],
    children: [
      {
        path: 'role/:userId(\\d+)',
        component: () => import('@/views/system/user/authRole.vue'),
        name: 'AuthRole',
        meta: { title: '分配角色', activeMenu: '/system/user' }
      }
    ]
  },
  {
    path: '/system/role-auth',
    component: Layout,
    hidden: true,
    permissions: ['system:role:edit'],
    children: [
      {
        path: 'user/:roleId(\\d+)',
        component: () => import('@/views/system/role/authUser.vue'),
        name: 'AuthUser',
        meta: { title: '分配用户', activeMenu: '/system/role' }
      }
    ]
  }
]

const router = createRouter({
  history: createWebHistory(),
  routes: constantRoutes,
  scrollBehavior(to, from, savedPosition) {
    return savedPosition || { top: 0 }
  }
})

export default router
