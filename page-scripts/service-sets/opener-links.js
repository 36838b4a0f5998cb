// Hands web, mail and telephone links to the system's default handler: links meant for a new
// window, and any of them clicked with Ctrl or Shift. Clicks already handled (by the shell's link
// script, say), other buttons and Alt or Meta clicks are left to the web view.
const invoke = (cmd, args) => window.__WEVRA_INTERNALS__.invoke(cmd, args)

const protocols = ['http:', 'https:', 'mailto:', 'tel:']

window.addEventListener('click', function (event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
    return
  }
  // The composed path reaches into shadow trees, where a listener outside sees only the host.
  const link = event
    .composedPath()
    .find((entry) => entry instanceof Node && entry.nodeName.toUpperCase() === 'A')
  if (!link || typeof link.href !== 'string' || link.href === '') {
    return
  }
  if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) {
    return
  }
  // A malformed address throws here, before anything is cancelled.
  const url = new URL(link.href)
  if (protocols.includes(url.protocol)) {
    event.preventDefault()
    // The URL goes out as its normalised absolute address.
    invoke('plugin:opener|open_url', { url })
  }
})
