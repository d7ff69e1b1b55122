import { describe, it, expect } from 'vitest'
import { tansParams } from '@/utils/params'

describe('GET parameter encoding', () => {
  it('leaves out null, empty and undefined values and keeps 0 and false', () => {
    expect(tansParams({ a: null, b: '', c: undefined, d: 0, e: false, f: 'x' })).toBe('d=0&e=false&f=x')
  })

  it('URI-encodes keys and values', () => {
    expect(tansParams({ 'user name': '张 三&1', q: 'a=b' })).toBe(
      'user%20name=%E5%BC%A0%20%E4%B8%89%261&q=a%3Db'
    )
  })

  it('writes an object as one entry per member named key[member]', () => {
    expect(tansParams({ params: { beginTime: '2024-01-01', endTime: '', x: 1 } })).toBe(
      'params%5BbeginTime%5D=2024-01-01&params%5Bx%5D=1'
    )
  })
})
