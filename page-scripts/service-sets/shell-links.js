// Sends links meant for a new window to the shell's open command, but only those that the shell's
// open pattern accepts: the shell would refuse any other, and the opener's link script (which
// listens on the window, after this one) can still hand it to the default handler.
const invoke = (cmd, args) => window.__WEVRA_INTERNALS__.invoke(cmd, args)

// The same expression as the shell set's open pattern, character for character. It implies that
// the address begins with "http://", "https://", "mailto:" or "tel:".
const openPattern = new RegExp(String.raw`^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+`)

function onClick(event) {
  let element = event.target
  while (element) {
    if (element instanceof Element && element.matches('a')) {
      // An SVG link's href is no text: no address to send.
      const href = typeof element.href === 'string' ? element.href : ''
      if (href !== '' && openPattern.test(href) && element.target === '_blank') {
        invoke('plugin:shell|open', { path: href })
        event.preventDefault()
      }
      return
    }
    element = element.parentElement
  }
}

function install() {
  // Bound to the body of the moment: a body that the page puts in its place later is not watched.
  const body = document.querySelector('body')
  if (body) {
    body.addEventListener('click', onClick)
  }
}

if (document.readyState === 'complete' || document.readyState === 'interactive') {
  install()
} else {
  window.addEventListener('DOMContentLoaded', install, true)
}
