// Publishes the application pattern, frozen all the way down so that no page script can change it.
;(function () {
  function deepFreeze(object) {
    for (const name of Object.getOwnPropertyNames(object)) {
      const value = object[name]
      if (typeof value === 'object' && value !== null) {
        deepFreeze(value)
      }
    }
    return Object.freeze(object)
  }

  Object.defineProperty(window.__WEVRA_INTERNALS__, '__WEVRA_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__)
  })
})()
