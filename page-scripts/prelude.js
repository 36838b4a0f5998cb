// Marks the page as hosted by the shell and creates the internals object that every later script
// extends. A truthy object left by an earlier run in this document is kept.
Object.defineProperty(window, 'isWevra', { value: true })
if (!window.__WEVRA_INTERNALS__) {
  Object.defineProperty(window, '__WEVRA_INTERNALS__', { value: { plugins: {} } })
}
