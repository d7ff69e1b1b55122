import { ref, nextTick } from 'vue'
import { ElMessage } from 'element-plus'
import { trimTexts } from '@/utils'
import { submitValid } from '@/utils/forms'

// An add/edit dialog (form ref="formRef"). Saving validates the form, trims its texts and calls
// `update` when the form carries an id, `add` otherwise, then `saved`.
//   empty()        a blank form
//   idKey          the form's id field
//   prepare(data)  completes the trimmed data before it is sent
//   addNext(data)  after an add: the values of the next entry, the dialog staying open;
//                  without it the dialog closes
export function useFormDialog({ empty, idKey, add, update, prepare, addNext, saved }) {
  const open = ref(false)
  const formRef = ref(null)
  const form = ref(empty())

  function clearValidate() {
    nextTick(() => formRef.value && formRef.value.clearValidate())
  }

  function show(values) {
    form.value = { ...empty(), ...values }
    open.value = true
  }

  function submitForm() {
    return submitValid(formRef, async () => {
      const data = trimTexts(form.value)
      if (prepare) prepare(data)
      if (data[idKey]) {
        await update(data)
        ElMessage.success('修改成功')
        open.value = false
      } else {
        await add(data)
        ElMessage.success('新增成功')
        if (addNext) {
          form.value = { ...empty(), ...addNext(data) }
          clearValidate()
        } else {
          open.value = false
        }
      }
      if (saved) saved()
    })
  }

  return { open, formRef, form, show, clearValidate, submitForm }
}
