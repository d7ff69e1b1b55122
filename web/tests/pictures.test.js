import { describe, it, expect, vi, beforeEach } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import Cookies from 'js-cookie'

const api = vi.hoisted(() => ({ fileExit: vi.fn(), fileDelete: vi.fn() }))
vi.mock('@/api/common', () => ({ fileExit: api.fileExit, fileDelete: api.fileDelete }))
const toast = vi.hoisted(() => ({ error: vi.fn() }))
vi.mock('element-plus', async (orig) => ({ ...(await orig()), ElMessage: Object.assign(vi.fn(), toast) }))

import {
  pictureUploadUrl,
  uploadedAddress,
  storedFileList,
  fileListOf,
  deletableAddresses
} from '@/components/PictureUpload/rules'
import PictureUpload from '@/components/PictureUpload/index.vue'

const BASE = 'http://10.0.0.5:8080/api'

describe('record picture addresses', () => {
  it('uploads to the page origin', () => {
    expect(pictureUploadUrl('http://pc1:8080', '/api/rsda/leave/uploadPicture')).toBe('http://pc1:8080/api/rsda/leave/uploadPicture')
  })

  it.each([
    ['url', { code: 200, msg: '成功', url: 'tempPic/a.png' }, `${BASE}/tempPic/a.png`],
    ['picUrl when url is absent', { code: 200, picUrl: 'tempPic/b.jpg' }, `${BASE}/tempPic/b.jpg`],
    ['one "/" even when the reply has one', { url: '/tempPic/c.png' }, `${BASE}/tempPic/c.png`],
    ['nothing for a refusal', { code: 601, msg: '权限不足', url: 'tempPic/d.png' }, ''],
    ['nothing without a path', { code: 200, msg: '成功' }, ''],
    ['nothing for a text reply', '<html>', '']
  ])('upload reply: %s', (_, reply, expected) => {
    expect(uploadedAddress(reply, BASE)).toBe(expected)
    expect(uploadedAddress(reply, BASE + '/')).toBe(expected)
  })

  it('shows stored rows at the base address followed by their path', () => {
    const rows = [
      { ID: 7, PicUrl: '/upFiles/leave/20240101.png', FilePath: '' },
      { ID: 8, PicUrl: '', FilePath: '/upFiles/labor/合同.pdf' },
      { ID: 9, PicUrl: '', FilePath: '' }
    ]
    expect(storedFileList(rows, BASE)).toEqual([
      { name: '20240101.png', url: `${BASE}/upFiles/leave/20240101.png`, uid: 7 },
      { name: '合同.pdf', url: `${BASE}/upFiles/labor/合同.pdf`, uid: 8 }
    ])
    expect(storedFileList(null, BASE)).toEqual([])
  })

  it('sends finished uploads and stored rows, not files still on their way', () => {
    const files = [
      { name: 'a', url: `${BASE}/tempPic/a.png`, uid: 1, status: 'success', raw: {}, percentage: 100 },
      { name: 'b', url: 'blob:http://pc1/123', uid: 2, status: 'uploading' },
      { name: 'c', url: `${BASE}/upFiles/leave/c.png`, uid: 3 }
    ]
    expect(fileListOf(files)).toEqual([
      { name: 'a', url: `${BASE}/tempPic/a.png`, uid: 1 },
      { name: 'c', url: `${BASE}/upFiles/leave/c.png`, uid: 3 }
    ])
  })

  it('deletes only temporary uploads, never a stored row', () => {
    const stored = [`${BASE}/upFiles/leave/x.png`, `${BASE}/tempPic/kept.png`]
    expect(deletableAddresses([`${BASE}/tempPic/new.png`, ...stored, `${BASE}/upFiles/other.png`, null], stored)).toEqual([
      `${BASE}/tempPic/new.png`
    ])
  })
})

describe('record picture upload', () => {
  beforeEach(() => {
    vi.clearAllMocks()
    localStorage.setItem('baseUrl', BASE)
    Cookies.set('Admin-Token', 'tok-1')
    api.fileExit.mockResolvedValue({ code: 200, data: true })
    api.fileDelete.mockResolvedValue({ code: 200 })
  })

  const uploadStub = { render: () => null, methods: { abort: vi.fn() } }
  const storedRow = { name: 'old.png', url: `${BASE}/upFiles/leave/old.png`, uid: 5 }

  function mountUpload(list = [storedRow]) {
    const w = mount(PictureUpload, {
      props: {
        action: '/api/rsda/leave/uploadPicture',
        modelValue: list,
        'onUpdate:modelValue': (v) => w.setProps({ modelValue: v })
      },
      global: { stubs: { 'el-upload': uploadStub, 'el-icon': true, 'el-button': true, 'el-image-viewer': true } }
    })
    return { w, vm: w.vm.$.setupState }
  }

  // What el-upload hands the hooks: the file with its preview, and the list it now holds.
  function finish(vm, reply, uid = 100) {
    const file = { name: `p${uid}.png`, uid, status: 'success', url: `blob:x/${uid}` }
    const list = [...vm.files, file]
    vm.files = list
    vm.onSuccess(reply, file, list)
    return file
  }

  const deleted = () => api.fileDelete.mock.calls.map((c) => c[0])

  it('posts to the page origin with the bearer token of the moment', () => {
    const { vm } = mountUpload()
    expect(vm.address).toBe('http://pc1:8080/api/rsda/leave/uploadPicture')
    Cookies.set('Admin-Token', 'tok-2')
    expect(vm.headers.Authorization).toBe('Bearer tok-2')
  })

  it('adds an upload to the fileList at its shown address, drops a refused one with its message', async () => {
    const { w, vm } = mountUpload()
    finish(vm, { code: 200, msg: '成功', url: 'tempPic/new.png' })
    await flushPromises()
    expect(w.props('modelValue')).toEqual([storedRow, { name: 'p100.png', url: `${BASE}/tempPic/new.png`, uid: 100 }])
    finish(vm, { code: 601, msg: '权限不足' }, 101)
    expect(toast.error).toHaveBeenCalledWith('权限不足')
    await flushPromises()
    expect(w.props('modelValue').map((f) => f.uid)).toEqual([5, 100])
  })

  it('deletes a removed temporary upload on the server by its path, keeps a removed stored row', async () => {
    const { w, vm } = mountUpload()
    const file = finish(vm, { code: 200, url: 'tempPic/new.png' })
    vm.onRemove(file, [vm.files[0]])
    vm.onRemove(vm.files[0], [])
    await flushPromises()
    expect(api.fileExit.mock.calls).toEqual([['/api/tempPic/new.png']])
    expect(deleted()).toEqual(['/api/tempPic/new.png'])
    expect(w.props('modelValue')).toEqual([])
  })

  it('does not delete a file the server no longer has', async () => {
    api.fileExit.mockResolvedValue({ code: 200, data: false })
    const { vm } = mountUpload([])
    const file = finish(vm, { code: 200, url: 'tempPic/gone.png' })
    vm.onRemove(file, [])
    await flushPromises()
    expect(api.fileExit).toHaveBeenCalledWith('/api/tempPic/gone.png')
    expect(api.fileDelete).not.toHaveBeenCalled()
  })

  it('closing without saving deletes the uploads of this visit only; after a save they are the record\'s', async () => {
    const temporaryRow = { name: 't.png', url: `${BASE}/tempPic/t.png`, uid: 6 }
    const { w, vm } = mountUpload([storedRow, temporaryRow])
    finish(vm, { code: 200, url: 'tempPic/a.png' }, 100)
    finish(vm, { code: 200, url: 'tempPic/b.png' }, 101)
    w.vm.discard()
    await flushPromises()
    expect(uploadStub.methods.abort).toHaveBeenCalled()
    expect(deleted()).toEqual(['/api/tempPic/a.png', '/api/tempPic/b.png'])
    expect(w.props('modelValue')).toEqual([storedRow, temporaryRow])

    api.fileDelete.mockClear()
    finish(vm, { code: 200, url: 'tempPic/c.png' }, 102)
    w.vm.commit()
    w.vm.discard()
    await flushPromises()
    expect(api.fileDelete).not.toHaveBeenCalled()
    expect(w.props('modelValue').map((f) => f.uid)).toEqual([5, 6, 102])
  })

  it('a list the page hands in later counts as stored rows', async () => {
    const { w, vm } = mountUpload([])
    const next = [{ name: 'n.png', url: `${BASE}/tempPic/n.png`, uid: 9 }]
    await w.setProps({ modelValue: next })
    vm.onRemove(vm.files[0], [])
    w.vm.discard()
    await flushPromises()
    expect(api.fileExit).not.toHaveBeenCalled()
  })
})
