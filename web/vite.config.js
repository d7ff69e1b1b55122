import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import Components from 'unplugin-vue-components/vite'
import { ElementPlusResolver } from 'unplugin-vue-components/resolvers'
import { compression } from 'vite-plugin-compression2'
import { fileURLToPath, URL } from 'node:url'
import { chunkSizes } from './build-tools/chunkSizes.js'

// The server embeds dist/ and serves it from its root: index.html, static/js, static/css and
// static/<ext> for pictures; scripts, style sheets and the start page over 1 KB get a .gz twin.
const assetFolder = (name) => {
  const ext = (name.split('.').pop() || '').toLowerCase()
  if (ext === 'css') return 'static/css'
  if (ext === 'jpeg') return 'static/jpg'
  return `static/${ext || 'other'}`
}

export default defineConfig({
  base: '/',
  plugins: [
    vue(),
    // Component library parts are imported where a template uses them (with their style
    // sheets), so each view's chunk carries its own and the main script only the shell's. The
    // unit tests stub them by name instead.
    !process.env.VITEST && Components({
      resolvers: [ElementPlusResolver({ importStyle: 'css', directives: true })],
      dirs: [],
      dts: false
    }),
    chunkSizes({
      viewsDir: fileURLToPath(new URL('./src/views', import.meta.url)),
      reportFile: fileURLToPath(new URL('./node_modules/.vite/chunk-sizes.txt', import.meta.url))
    }),
    compression({
      include: /\.(html|css|js)$/,
      threshold: 1024,
      algorithms: ['gzip'],
      skipIfLargerOrEqual: false,
      logLevel: 'silent'
    })
  ],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) }
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'static',
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
    cssCodeSplit: true,
    modulePreload: false,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        entryFileNames: 'static/js/[name]-[hash].js',
        chunkFileNames: () => 'static/js/[name]-[hash].js',
        assetFileNames: (info) => {
          const name = (info.names && info.names[0]) || info.name || ''
          return `${assetFolder(name)}/[name]-[hash][extname]`
        }
      }
    }
  },
  server: { port: 3000 },
  test: {
    environment: 'happy-dom',
    environmentOptions: { happyDOM: { url: 'http://pc1:8080/index' } },
    include: ['tests/**/*.test.js'],
    restoreMocks: true,
    testTimeout: 30000,
    hookTimeout: 30000
  }
})
