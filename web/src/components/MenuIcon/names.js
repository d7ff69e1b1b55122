// Menu rows name their icon by a short word or by the icon's own name; unknown names fall back
// to a generic icon.
export const ALIASES = {
  system: 'Setting',
  user: 'User',
  peoples: 'UserFilled',
  people: 'Avatar',
  'tree-table': 'Grid',
  tree: 'Share',
  dict: 'Collection',
  list: 'List',
  log: 'Document',
  logininfor: 'Tickets',
  form: 'Tickets',
  monitor: 'Monitor',
  online: 'Connection',
  message: 'Message',
  bell: 'Bell',
  chart: 'PieChart',
  date: 'Calendar',
  education: 'School',
  job: 'Briefcase',
  post: 'Postcard',
  edit: 'Edit',
  guide: 'Guide',
  dashboard: 'Odometer',
  home: 'HomeFilled',
  files: 'Files',
  folder: 'Folder',
  database: 'Coin',
  backup: 'Coin',
  setting: 'Setting',
  baseset: 'Collection',
  money: 'Money',
  documentation: 'Document'
}

// The icon name a row's `icon` stands for among those `known` accepts: empty or "#" is the
// generic "Menu"; then the name as written, in PascalCase ("first-aid-kit"), or its alias;
// '' when none is known.
export function menuIconName(icon, known) {
  const name = icon || ''
  if (!name || name === '#') return 'Menu'
  if (known(name)) return name
  const pascal = name
    .split(/[-_\s]+/)
    .map((p) => p.charAt(0).toUpperCase() + p.slice(1))
    .join('')
  if (known(pascal)) return pascal
  const alias = ALIASES[name.toLowerCase()]
  return alias && known(alias) ? alias : ''
}
