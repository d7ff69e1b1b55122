// Sizes of what the browser loads first: the main script, and the largest chunk of a view (a
// module under src/views/). Printed by scripts/build-web.sh on every run.
import fs from 'node:fs'
import path from 'node:path'

// chunks: [{ fileName, isEntry, facadeModuleId, size }]; `viewsDir` the absolute src/views path.
export function chunkReport(chunks, viewsDir) {
  const main = chunks.find((c) => c.isEntry)
  const views = chunks.filter((c) => c.facadeModuleId && c.facadeModuleId.startsWith(viewsDir + path.sep))
  const largest = views.reduce((a, c) => (!a || c.size > a.size ? c : a), null)
  const line = (label, c) => `${label} ${c.fileName} ${c.size.toLocaleString('en-US')} bytes`
  return [
    main ? line('main script', main) : 'main script: none',
    largest ? line('largest view chunk', largest) + ` (${path.relative(viewsDir, largest.facadeModuleId)})` : 'largest view chunk: none'
  ].join('\n')
}

export function chunkSizes({ viewsDir, reportFile }) {
  return {
    name: 'kvrsda-chunk-sizes',
    apply: 'build',
    writeBundle(_options, bundle) {
      const chunks = Object.values(bundle)
        .filter((o) => o.type === 'chunk')
        .map((o) => ({ fileName: o.fileName, isEntry: o.isEntry, facadeModuleId: o.facadeModuleId, size: Buffer.byteLength(o.code) }))
      fs.mkdirSync(path.dirname(reportFile), { recursive: true })
      fs.writeFileSync(reportFile, chunkReport(chunks, viewsDir) + '\n')
    }
  }
}
