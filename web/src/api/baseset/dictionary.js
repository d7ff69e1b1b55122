import request from '@/utils/request'

// The ten code dictionaries share one route shape under /baseset/<key>.
export const DICTIONARIES = {
  educational: { title: '文化程度' },
  jobtitle: { title: '岗位名称' },
  major: { title: '所学专业' },
  marriage: { title: '婚姻状况' },
  nation: { title: '民族类型' },
  political: { title: '政治面貌' },
  position: { title: '职务类型' },
  professional: { title: '职称级别' },
  resignation: { title: '离职原因' },
  trade: { title: '工种类型' }
}

const cap = (key) => key.charAt(0).toUpperCase() + key.slice(1)

export function dictionaryApi(key) {
  if (!DICTIONARIES[key]) throw new Error('unknown dictionary ' + key)
  const base = '/baseset/' + key
  return {
    key,
    title: DICTIONARIES[key].title,
    list: (query) => request({ url: base + '/list', method: 'get', params: query }),
    listNoPermission: (query) =>
      request({ url: `${base}/list${cap(key)}NoPermission`, method: 'get', params: query }),
    get: (id) => request({ url: `${base}/${id}`, method: 'get' }),
    add: (text) => request({ url: `${base}/add${cap(key)}`, method: 'post', data: { [key]: text } }),
    update: (id, text) => request({ url: base, method: 'put', data: { id, [key]: text } }),
    remove: (ids) => request({ url: `${base}/${ids}`, method: 'delete' }),
    exportPath: `/api${base}/export`,
    importFamily: base.slice(1)
  }
}
