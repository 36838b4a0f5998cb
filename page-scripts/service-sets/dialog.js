// The page's alert and confirm, sent to the native message dialogs. Runs inside a function of its
// own; prompt keeps the web view's own behaviour.
const invoke = (cmd, args) => window.__WEVRA_INTERNALS__.invoke(cmd, args)

// Returns at once: the page waits neither for the dialog nor for the answer.
window.alert = function (message) {
  invoke('plugin:dialog|message', { message: message.toString() })
}

// Always a promise, which resolves with the answer or rejects with the failure text.
window.confirm = async function (message) {
  return invoke('plugin:dialog|confirm', { message: message.toString() })
}
