// The log warnings come once per sign-in: a sign-in gives a new token, so the token they were
// shown for tells whether this sign-in has had them (a new sign-in always passes the login page).
let warnedFor = null

export async function warnOncePerSignIn(token, warnings, show) {
  if (!token || warnedFor === token) return
  warnedFor = token
  for (const w of warnings) await show(w)
}
