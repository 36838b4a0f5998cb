// The internals object's `ipc`: routes a message by the application pattern. Under "brownfield"
// it goes straight to the bridge sender; no isolation frame exists then.
;(function () {
  const pattern = window.__WEVRA_INTERNALS__.__WEVRA_PATTERN__.pattern
  // Kept for an isolation pattern, which this shell does not build.
  const isolationOrigin = __TEMPLATE_isolation_origin__

  Object.defineProperty(window.__WEVRA_INTERNALS__, 'ipc', {
    value: Object.freeze(function ipc(message) {
      if (pattern === 'brownfield') {
        window.__WEVRA_INTERNALS__.postMessage(message)
      }
    })
  })
})()
