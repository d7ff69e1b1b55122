import { describe, it, expect, vi, beforeEach } from 'vitest'
import { mount, flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'

// Every API call of these modules goes through the request layer; here it records the call
// and answers what `reply` gives for it.
const net = vi.hoisted(() => ({ calls: [], reply: () => ({ code: 200, msg: '成功' }) }))
vi.mock('@/utils/request', () => ({
  default: vi.fn((config) => {
    net.calls.push(config)
    return Promise.resolve(net.reply(config))
  }),
  download: vi.fn()
}))
const toast = vi.hoisted(() => ({ warning: vi.fn(), error: vi.fn(), success: vi.fn() }))
vi.mock('element-plus', async (orig) => ({ ...(await orig()), ElMessage: Object.assign(vi.fn(), toast) }))

import { RECORD_KINDS, RECORD_ACTIONS, recordKindApi, permissionPrefix } from '@/api/rsda/recordKind'
import { leaveApi } from '@/api/rsda/leave'
import { occupationInjuryApi } from '@/api/rsda/occupationInjury'
import { partyFeeApi } from '@/api/rsda/partyFee'
import { certificateApi } from '@/api/rsda/certificate'
import { importUploadUrl } from '@/components/ImportDialog/rules'
import { blankQuery, searchDescriptor, saveBody, pictureChanges } from '@/components/RecordKindPage/kind'
import RecordFormDialog from '@/components/RecordKindPage/RecordFormDialog.vue'
import RecordSearchDialog from '@/components/RecordKindPage/RecordSearchDialog.vue'
import SearchDialog from '@/components/SearchDialog/index.vue'
import { leaveKind } from '@/views/files/leave/leaveKind'
import { occupationInjuryKind } from '@/views/files/occupationInjury/occupationInjuryKind'
import { partyFeeKind, AMOUNT_PATTERN } from '@/views/files/partyFee/partyFeeKind'
import { positionDetailsKind } from '@/views/files/positionDetails/positionDetailsKind'
import { trainingKind } from '@/views/files/training/trainingKind'
import { certificateKind } from '@/views/files/certificate/certificateKind'
import useUserStore from '@/store/modules/user'
import { nextReviewId, newReview, storedReviews, reviewsToSend, movedEndDate } from '@/views/files/certificate/reviews'

const BASE = 'http://10.0.0.5:8080/api'
const last = () => net.calls[net.calls.length - 1]
const sent = (call) => ({ url: call.url, method: call.method })

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
  net.calls.length = 0
  net.reply = () => ({ code: 200, msg: '成功' })
  localStorage.setItem('baseUrl', BASE)
})

// The seven routes and the permission strings of every kind, written out as the server has them.
const SEVEN = [
  ['labor', '/rsda/labor', 'addLabors', 'updateLabors', 'files:labor:'],
  ['certificate', '/rsda/certificate', 'addCertificate', 'updateCertificate', 'files:certificate:'],
  ['leave', '/rsda/leave', 'addLeave', 'updateLeave', 'files:leave:'],
  ['occupationInjury', '/rsda/occupationInjury', 'addOccupationInjury', 'updateOccupationInjury', 'files:occupationInjury:'],
  ['partyFee', '/rsda/partyFee', 'addPartyFee', 'updatePartyFee', 'files:partyFee:'],
  ['positionDetails', '/rsda/positionDetails', 'addPositionDetails', 'updatePositionDetails', 'files:positionDetails:'],
  ['training', '/rsda/training', 'addTraining', 'updateTraining', 'files:training:']
]

describe('the routes and permissions of a record kind', () => {
  it('covers the seven kinds', () => {
    expect(Object.keys(RECORD_KINDS).sort()).toEqual(SEVEN.map((k) => k[0]).sort())
  })

  it.each(SEVEN)('%s', async (key, base, add, update, prefix) => {
    const api = recordKindApi(key)
    await api.list({ pageNum: 1 })
    expect({ ...sent(last()), params: last().params }).toEqual({ url: `${base}/list`, method: 'get', params: { pageNum: 1 } })
    await api.get(7)
    expect(sent(last())).toEqual({ url: `${base}/7`, method: 'get' })
    await api.add({ bid: '1' })
    expect({ ...sent(last()), data: last().data }).toEqual({ url: `${base}/${add}`, method: 'post', data: { bid: '1' } })
    await api.update({ id: 3 })
    expect(sent(last())).toEqual({ url: `${base}/${update}`, method: 'put' })
    await api.remove('3,4')
    expect(sent(last())).toEqual({ url: `${base}/3,4`, method: 'delete' })
    expect(api.exportPath).toBe(`/api${base}/export`)
    expect(importUploadUrl('http://pc1:8080', '', api.importPath)).toBe(`http://pc1:8080/api${base}/importData`)
    expect(RECORD_ACTIONS.map((a) => permissionPrefix(key) + a)).toEqual(
      ['add', 'edit', 'delete', 'import', 'export', 'print', 'table'].map((a) => prefix + a)
    )
  })

  it.each([
    [leaveKind, 'leave', 'leave', 'leave'],
    [occupationInjuryKind, 'occupationInjury', 'occupationInjury', 'occupationinjury'],
    [partyFeeKind, 'partyFee', 'partyFee', 'partyfee'],
    [positionDetailsKind, 'positionDetails', 'positionDetails', 'positiondetails'],
    [trainingKind, 'training', 'training', 'training'],
    [certificateKind, 'certificate', 'certificate', 'certificate']
  ])('the page of $1 asks under its own prefix, with its column table and print kind', (kind, key, tName, printKind) => {
    expect(kind.api.key).toBe(key)
    expect(kind.permission).toBe(`files:${key}:`)
    expect([kind.tName, kind.printKind, kind.exportKind]).toEqual([tName, printKind, key])
  })

  it.each([
    ['leave return marking', () => leaveApi.batchActualReturn('1,2'), '/rsda/leave/batchActualReturn/1,2', 'put'],
    ['leave pictures', () => leaveApi.pictures(5), '/rsda/leave/pictures/5', 'get'],
    ['leave picture deletion', () => leaveApi.deletePicture(9), '/rsda/leave/pictures/9', 'delete'],
    ['injury pictures', () => occupationInjuryApi.pictures(5), '/rsda/occupationInjury/pictures/5', 'get'],
    ['injury picture deletion', () => occupationInjuryApi.deletePicture(9), '/rsda/occupationInjury/pictures/9', 'delete'],
    ['payment summary', () => partyFeeApi.getPaymentInfoByBid('0101'), '/rsda/partyFee/getPaymentInfoByBid', 'get'],
    ['certificate pictures', () => certificateApi.pictures(5), '/rsda/certificate/pictures/5', 'get'],
    ['certificate status refresh', () => certificateApi.refreshStatus(), '/rsda/certificate/refreshStatus', 'post'],
    ['review list', () => certificateApi.listReviews(3), '/rsda/certificateReview/list/3', 'get'],
    ['review update', () => certificateApi.updateReview({ id: 4 }), '/rsda/certificateReview/update', 'put'],
    ['review deletion', () => certificateApi.deleteReview(4), '/rsda/certificateReview/4', 'delete']
  ])('the kinds\' own routes: %s', async (_, call, url, method) => {
    await call()
    expect(sent(last())).toEqual({ url, method })
  })

  it('uploads pictures to the kind\'s route; the refresh is silent', async () => {
    expect([leaveApi, occupationInjuryApi, certificateApi].map((a) => a.uploadPicturePath)).toEqual([
      '/api/rsda/leave/uploadPicture', '/api/rsda/occupationInjury/uploadPicture', '/api/rsda/certificate/uploadPicture'
    ])
    await certificateApi.refreshStatus()
    expect(last().silent).toBe(true)
    await partyFeeApi.getPaymentInfoByBid('0101')
    expect(last().params).toEqual({ bid: '0101' })
  })

  it('an import with a route of its own is posted there', () => {
    expect(importUploadUrl('http://pc1:8080', 'rsda/labor', '/rsda/labor/importDataTerminations')).toBe('http://pc1:8080/api/rsda/labor/importDataTerminations')
    expect(importUploadUrl('http://pc1:8080', 'rsda/labor')).toBe('http://pc1:8080/api/rsda/labor/importData')
  })
})

describe('filters and bodies', () => {
  it('range filters travel under their two keys, the party fee\'s odd end key included', () => {
    const q = blankQuery(partyFeeKind)
    expect(q).toMatchObject({ seachModle: '1', feeStartDateBegin: '', feeStartDateDateEnd: '', amountPaidBegin: '', amountPaidEnd: '' })
    expect('feeStartDateEnd' in q).toBe(false)
    expect(blankQuery(certificateKind)).toMatchObject({ plannedDateBegin: '', plannedDateEnd: '', reviewDateBegin: '', reviewDateEnd: '' })
  })

  it('a save sends the record as read with the form over it; empty dates and numbers as null, the amount as typed', () => {
    const detail = { id: 4, bid: '0101', name: '张三', amountPaid: '30', totalPaymentCount: 2, remarks: '', hidden: 'x' }
    const body = saveBody(partyFeeKind, detail, { ...detail, amountPaid: '1000.10', paymentDate: '', paidCount: 2 })
    expect(body).toMatchObject({ id: 4, bid: '0101', amountPaid: '1000.10', totalPaymentCount: 2, paymentDate: null, hidden: 'x' })
    expect('paidCount' in body).toBe(false)
  })

  it.each([
    ['0', true], ['30', true], ['30.1', true], ['1000.10', true], ['1,000', false], ['1e3', false], ['30.123', false], ['-5', false], ['', false]
  ])('the amount %s is %s', (text, ok) => {
    expect(AMOUNT_PATTERN.test(text)).toBe(ok)
  })

  it('of a record\'s pictures, only new uploads are sent and the removed stored ones are named for deletion', () => {
    const stored = [{ url: `${BASE}/upFiles/leave/a.png`, uid: 5 }, { url: `${BASE}/upFiles/leave/b.png`, uid: 6 }]
    const now = [stored[1], { name: 'n.png', url: `${BASE}/tempPic/n.png`, uid: 100 }]
    expect(pictureChanges(stored, now)).toEqual({ uploads: [now[1]], removed: [5] })
    expect(pictureChanges([], [])).toEqual({ uploads: [], removed: [] })
  })
})

describe('the search dialog', () => {
  const EL = ['el-dialog', 'el-form', 'el-row', 'el-col', 'el-form-item', 'el-input', 'el-input-number', 'el-date-picker', 'el-select', 'el-option', 'el-radio-group', 'el-radio', 'el-button']
  const light = { global: { stubs: Object.fromEntries(EL.map((n) => [n, true])) } }

  it('hands back every filter, a date range under its two keys, and starts again from the page\'s filters', async () => {
    const w = mount(RecordSearchDialog, { props: { kind: partyFeeKind }, ...light })
    const vm = w.findComponent(SearchDialog).vm.$.setupState
    const rangeOf = (field) => searchDescriptor(partyFeeKind).fields.find((f) => f.title === field)
    w.vm.open({ bid: '7', paymentDateBegin: '2026-03-01', paymentDateEnd: '2026-03-31' })
    expect([vm.form.paymentDateBegin, vm.form.paymentDateEnd]).toEqual(['2026-03-01', '2026-03-31'])
    vm.setRange(rangeOf('feeStartDate'), ['2026-01-01', '2026-01-31'])
    vm.setRange(rangeOf('paymentDate'), null)
    vm.form.amountPaidBegin = 10
    vm.form.seachModle = '0'
    vm.search()
    const out = w.emitted('search')[0][0]
    expect(out).toMatchObject({
      bid: '7', seachModle: '0', feeStartDateBegin: '2026-01-01', feeStartDateDateEnd: '2026-01-31',
      paymentDateBegin: '', paymentDateEnd: '', amountPaidBegin: 10, amountPaidEnd: null
    })
    expect('feeStartDateEnd' in out).toBe(false)
  })

  it('a work injury\'s list keeps the time of day of the injury', () => {
    expect(occupationInjuryKind.cells.injuryDate('2026-04-12 13:55:37')).toBe('2026-04-12 13:55:37')
    expect(occupationInjuryKind.cells.injuryDate(null)).toBe('')
  })
})

describe('the certificate page on opening', () => {
  it.each([
    [['*:*:*'], 1],
    [['files:certificate:list', 'files:certificate:edit'], 1],
    [['files:certificate:list', 'files:certificateReview:list'], 0],
    [[], 0]
  ])('with %j refreshes the statuses %d time(s), silently', async (permissions, times) => {
    useUserStore().permissions = permissions
    await certificateKind.start()
    const refreshes = net.calls.filter((c) => c.url === '/rsda/certificate/refreshStatus')
    expect(refreshes.length).toBe(times)
    for (const c of refreshes) expect({ method: c.method, silent: c.silent }).toEqual({ method: 'post', silent: true })
  })
})

describe('certificate review rows', () => {
  it.each([
    [[], -1],
    [[{ id: 5 }, { id: 7 }], -1],
    [[{ id: 5 }, { id: -1 }], -2],
    [[{ id: -1 }, { id: -3 }, { id: 9 }], -4]
  ])('after ids %j the next new row is %d', (rows, next) => {
    expect(nextReviewId(rows)).toBe(next)
  })

  it('new rows are numbered -1, -2, ...; stored rows keep their ids; unchanged stored rows and 0 are not sent', () => {
    const rows = storedReviews([
      { id: 5, cId: 3, plannedReviewDate: '2026-06-01', reviewDate: null, newEndDate: null, result: '', remarks: null },
      { id: 6, cId: 3, plannedReviewDate: '2026-07-01', reviewDate: null, newEndDate: null, result: '', remarks: '' }
    ])
    rows.push(newReview(rows, 3))
    rows.push(newReview(rows, 3))
    rows[1].reviewDate = '2026-07-02'
    rows[1].newEndDate = '2029-07-01'
    rows[1].dirty = true
    rows.push({ ...newReview(rows), id: 0 })
    const out = reviewsToSend(rows)
    expect(out.map((r) => r.id)).toEqual([6, -1, -2])
    expect(out[0]).toEqual({ id: 6, cId: 3, plannedReviewDate: '2026-07-01', reviewDate: '2026-07-02', newEndDate: '2029-07-01', result: '', remarks: '' })
    expect(out[1]).toMatchObject({ plannedReviewDate: null, reviewDate: null, newEndDate: null })
    expect('dirty' in out[1]).toBe(false)
  })

  it('the last row with both a review date and a new end date gives the certificate\'s end date', () => {
    expect(movedEndDate([{ reviewDate: '2026-01-01', newEndDate: '2027-01-01' }, { reviewDate: '', newEndDate: '2030-01-01' }])).toBe('2027-01-01')
    expect(movedEndDate([{ reviewDate: '2026-01-01', newEndDate: '2027-01-01' }, { reviewDate: '2026-02-01', newEndDate: '2028-01-01' }])).toBe('2028-01-01')
    expect(movedEndDate([{ reviewDate: null, newEndDate: '2027-01-01' }])).toBe('')
  })
})

describe('the record dialog', () => {
  const formStub = { template: '<form><slot /></form>', methods: { validate: () => Promise.resolve(true), clearValidate() {} } }
  const pictures = { commit: vi.fn(), discard: vi.fn() }
  const pictureStub = { props: ['modelValue'], emits: ['update:modelValue'], render: () => null, methods: pictures }
  const personStub = { render: () => null, methods: { open: vi.fn() } }
  const EL = ['el-input', 'el-date-picker', 'el-switch', 'el-input-number', 'el-select', 'el-option', 'el-button']
  const box = { template: '<div><slot /></div>' }
  const stubs = {
    ...Object.fromEntries(EL.map((n) => [n, true])),
    ...Object.fromEntries(['el-dialog', 'el-row', 'el-col', 'el-form-item'].map((n) => [n, box])),
    'el-form': formStub, PictureUpload: pictureStub, FilesPicker: personStub
  }

  function mountDialog(kind) {
    const w = mount(RecordFormDialog, { props: { kind }, global: { stubs } })
    return { w, vm: w.vm.$.setupState }
  }
  const callsTo = (part) => net.calls.filter((c) => c.url.includes(part))

  it('an edit starts from the detail, sends every field back, and deletes the stored picture removed in it after the save', async () => {
    const stored = [{ ID: 5, PicUrl: '/upFiles/leave/a.png' }, { ID: 6, PicUrl: '/upFiles/leave/b.png' }]
    const detail = { id: 4, bid: '0101', name: '张三', leaveType: '病假', leaveStartDate: '2026-04-10', leaveEndDate: '2026-04-17', calculatedDays: '8', currentStatus: '已销假', actualReturnDate: '2026-04-18', leaveReason: '', approvingLeader: '' }
    net.reply = (c) => (c.url === '/rsda/leave/4' ? { code: 200, data: detail } : c.url === '/rsda/leave/pictures/4' ? { code: 200, data: stored } : { code: 200 })
    const { w, vm } = mountDialog(leaveKind)
    await w.vm.open(4)
    await flushPromises()
    expect(vm.fileList.map((f) => f.uid)).toEqual([5, 6])
    vm.form.leaveReason = '  流感 '
    vm.fileList = [vm.fileList[1], { name: 'n.png', url: `${BASE}/tempPic/n.png`, uid: 100 }]
    await vm.submitForm()
    await flushPromises()
    const update = callsTo('/updateLeave')[0]
    expect(update.data).toMatchObject({ ...detail, leaveReason: '流感' })
    expect(update.data.fileList).toEqual([{ name: 'n.png', url: `${BASE}/tempPic/n.png`, uid: 100 }])
    expect(callsTo('/rsda/leave/pictures/').map(sent)).toEqual([
      { url: '/rsda/leave/pictures/4', method: 'get' },
      { url: '/rsda/leave/pictures/5', method: 'delete' }
    ])
    expect(net.calls.indexOf(update)).toBeLessThan(net.calls.findIndex((c) => c.method === 'delete'))
    expect(pictures.commit).toHaveBeenCalled()
    await vm.onClosed()
    expect(pictures.discard).not.toHaveBeenCalled()
  })

  it('closing without saving keeps a stored picture removed in the dialog and drops this visit\'s uploads', async () => {
    net.reply = (c) => (c.url === '/rsda/leave/4' ? { code: 200, data: { id: 4, bid: '0101' } } : { code: 200, data: [{ ID: 5, PicUrl: '/upFiles/leave/a.png' }] })
    const { w, vm } = mountDialog(leaveKind)
    await w.vm.open(4)
    vm.fileList = []
    vm.onClosed()
    await flushPromises()
    expect(net.calls.filter((c) => c.method !== 'get')).toEqual([])
    expect(pictures.discard).toHaveBeenCalled()
  })

  it('a failed save deletes no picture', async () => {
    net.reply = (c) => {
      if (c.url === '/rsda/leave/4') return { code: 200, data: { id: 4, bid: '0101' } }
      if (c.method === 'put') throw Object.assign(new Error('refused'), { reported: true })
      return { code: 200, data: [{ ID: 5, PicUrl: '/upFiles/leave/a.png' }] }
    }
    const { w, vm } = mountDialog(leaveKind)
    await w.vm.open(4)
    vm.fileList = []
    await vm.submitForm()
    await flushPromises()
    expect(net.calls.filter((c) => c.method === 'delete')).toEqual([])
  })

  it('choosing a person for a party fee fills the previous payment day and the count so far; the add leaves the count to the server', async () => {
    net.reply = (c) => (c.url.endsWith('/getPaymentInfoByBid') ? { code: 200, data: { lastPaymentDate: '2026-02-15', totalCount: 2 } } : { code: 200 })
    const { w, vm } = mountDialog(partyFeeKind)
    await w.vm.open()
    await vm.onPerson({ bid: '0103', name: '党员' })
    expect(callsTo('getPaymentInfoByBid')[0].params).toEqual({ bid: '0103' })
    expect(vm.form).toMatchObject({ bid: '0103', name: '党员', lastPaymentDate: '2026-02-15', paidCount: 2 })
    Object.assign(vm.form, { feeStartDate: '2026-03-01', feeEndDate: '2026-03-31', amountPaid: '0.30', paymentDate: '2026-03-15' })
    await vm.submitForm()
    const add = callsTo('/addPartyFee')[0].data
    expect(add).toMatchObject({ bid: '0103', amountPaid: '0.30', lastPaymentDate: '2026-02-15' })
    expect('paidCount' in add).toBe(false)
    expect('totalPaymentCount' in add).toBe(false)
  })

  it('a training update names the number the record had when it was opened', async () => {
    net.reply = (c) => (c.url === '/rsda/training/8' ? { code: 200, data: { id: 8, trainingId: 'T-1', trainingName: '安全' } } : { code: 200 })
    const { w, vm } = mountDialog(trainingKind)
    await w.vm.open(8)
    vm.form.trainingId = 'T-2'
    await vm.submitForm()
    expect(callsTo('/updateTraining')[0].data).toMatchObject({ id: 8, trainingId: 'T-2', oldTrainingId: 'T-1' })
  })
})
