// The search dialogs of the personnel page (components/SearchDialog/rules.js describes the
// form). Labels are fallbacks: the dialogs show the column titles of the page's table.

const text = (key, label, extra = {}) => ({ key, label, ...extra })
const range = (title, label, keys, kind) => ({ keys, label, title, [kind]: true })

// The personnel list (`seachModle` "1": substring, else exact).
export const BASE_SEARCH = {
  title: '人员档案搜索',
  mode: { key: 'seachModle', fuzzy: '1', exact: '0' },
  fields: [
    text('bid', '编号'), text('name', '姓名'), text('cym', '曾用名'),
    text('sex', '性别', { options: ['男', '女'] }), text('nation', '民族', { pick: 'nation' }),
    text('nativePlace', '籍贯'), text('political', '政治面貌', { pick: 'political' }),
    text('politicalDate', '入党时间'), text('marriage', '婚姻状况', { pick: 'marriage' }),
    text('codeId', '身份证号'), text('educational', '文化程度', { pick: 'educational' }),
    text('school', '毕业院校'), text('bysj', '毕业时间'), text('major', '所学专业', { pick: 'major' }),
    text('mobile', '手机号码'), text('interest', '兴趣爱好'), text('address', '家庭住址'), text('dah', '档案号'),
    text('department', '部门', { pick: 'department' }), text('professional', '职称', { pick: 'professional' }),
    text('position', '职务', { pick: 'position' }), text('trade', '工种', { pick: 'trade' }),
    text('hksfgk', '户口是否挂靠', { options: ['是', '否'] }), text('hkgksj', '户口挂靠时间'),
    text('hkqcsj', '户口迁出时间'), text('hukou', '户口所在地'), text('jiankang', '健康状况'),
    text('zzdjqk', '转正定级情况'), text('ndkhqk', '年度考核情况'), text('professionalDate', '职称评定时间'),
    text('positionDate', '任职时间'), text('jobtitle', '岗位', { pick: 'jobtitle' }), text('gongzi', '工资情况'),
    text('grjl', '个人简历'), text('jtcy', '家庭成员'), text('xljy', '学历教育'), text('jckh', '奖惩考核'),
    text('gzjl', '工作经历'),
    range('birthDate', '出生日期', ['birthDateBegin', 'birthDateEnd'], 'date'),
    range('jobDate', '参加工作时间', ['jobDateBegin', 'jobDateEnd'], 'date'),
    range('employDate', '进入本单位时间', ['employDateBegin', 'employDateEnd'], 'date'),
    range('gl', '工龄', ['glBegin', 'glEnd'], 'number'),
    range('bdwgl', '本单位工龄', ['bdwglBegin', 'bdwglEnd'], 'number')
  ]
}

// The transfer and resignation lists (`searchMode` "2": exact, else substring).
const HISTORY_MODE = { key: 'searchMode', fuzzy: '1', exact: '2' }
const POSTS = [
  ['Department', '部门', 'department'], ['Professional', '职称', 'professional'], ['Position', '职务', 'position'],
  ['Jobtitle', '岗位', 'jobtitle'], ['Trade', '工种', 'trade']
]
const person = [text('bid', '编号'), text('name', '姓名')]
const employed = range('employDate', '进入本单位时间', ['employDateStart', 'employDateEnd'], 'date')
const closing = [text('remark', '说明'), text('createBy', '创建人')]

export const TRANSFER_SEARCH = {
  title: '调动记录搜索',
  mode: HISTORY_MODE,
  fields: [
    ...person,
    ...POSTS.flatMap(([p, label, pick]) => [text('old' + p, '原' + label, { pick }), text('new' + p, '新' + label, { pick })]),
    ...closing,
    employed,
    range('transferDate', '调动日期', ['transferDateStart', 'transferDateEnd'], 'date')
  ]
}

export const RESIGN_SEARCH = {
  title: '离职记录搜索',
  mode: HISTORY_MODE,
  fields: [
    ...person,
    ...POSTS.map(([p, label, pick]) => text('before' + p, '离职前' + label, { pick })),
    ...closing,
    employed,
    range('resignDate', '离职日期', ['resignDateStart', 'resignDateEnd'], 'date')
  ]
}
