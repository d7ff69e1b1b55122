import { isReported } from './replyRules'

// Validates the form (a template ref), then runs `save`. Resolves true when `save` ran to its
// end, false when the form was refused or a call inside `save` failed in a way the request
// layer has already shown; any other failure is a fault and is passed on.
export async function submitValid(formRef, save) {
  try {
    if (!(await formRef.value.validate())) return false
  } catch {
    return false
  }
  try {
    await save()
    return true
  } catch (e) {
    if (isReported(e)) return false
    throw e
  }
}
