import { ref, computed } from 'vue'
import { getBackFiles } from '@/api/database/backup'

// The backup folder's files (newest first, as the server lists them), paged on the page.
export function useBackupFiles(pageSize) {
  const files = ref([])
  const loading = ref(false)
  const page = ref(1)
  const pageRows = computed(() => files.value.slice((page.value - 1) * pageSize, page.value * pageSize))
  // The running number of a row of the current page.
  const rowNumber = (index) => (page.value - 1) * pageSize + index + 1

  // Reads the list again; the page stays unless it lies beyond the last one.
  async function load() {
    loading.value = true
    try {
      const res = await getBackFiles()
      files.value = Array.isArray(res.data) ? res.data : []
    } catch {
      files.value = []
    } finally {
      loading.value = false
    }
    const pages = Math.max(1, Math.ceil(files.value.length / pageSize))
    if (page.value > pages) page.value = pages
  }

  function reset() {
    page.value = 1
    files.value = []
  }

  return { files, loading, page, pageRows, rowNumber, load, reset }
}
