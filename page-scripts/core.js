// The internals object's public surface: local URLs, the callback registry and `invoke`.
;(function () {
  function uid() {
    return window.crypto.getRandomValues(new Uint32Array(1))[0]
  }

  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__
  // How the web view names its local schemes: "<scheme>.localhost" below http(s), or a scheme of
  // its own at "localhost". The engine decides, not the operating-system name.
  const localUrlForm = __TEMPLATE_local_url_form__

  Object.defineProperty(window.__WEVRA_INTERNALS__, 'convertFileSrc', {
    value: function convertFileSrc(filePath, protocol = 'asset') {
      const path = encodeURIComponent(filePath)
      return localUrlForm === 'localhost-subdomain'
        ? `${protocolScheme}://${protocol}.localhost/${path}`
        : `${protocol}://localhost/${path}`
    }
  })

  const callbacks = new Map()

  function registerCallback(callback, once) {
    // Drawn again on a collision, so that a live callback is never replaced.
    let identifier = uid()
    while (callbacks.has(identifier)) {
      identifier = uid()
    }
    callbacks.set(identifier, (data) => {
      if (once) {
        unregisterCallback(identifier)
      }
      if (callback) {
        return callback(data)
      }
    })
    return identifier
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn(
        `[WEVRA] Couldn't find callback id ${id}. This can happen when the app is reloaded while the native side is still running an asynchronous operation.`
      )
    }
  }

  Object.defineProperty(window.__WEVRA_INTERNALS__, 'transformCallback', {
    value: registerCallback
  })
  Object.defineProperty(window.__WEVRA_INTERNALS__, 'unregisterCallback', {
    value: unregisterCallback
  })
  Object.defineProperty(window.__WEVRA_INTERNALS__, 'runCallback', { value: runCallback })
  Object.defineProperty(window.__WEVRA_INTERNALS__, 'callbacks', { value: callbacks })

  Object.defineProperty(window.__WEVRA_INTERNALS__, 'invoke', {
    value: function invoke(cmd, payload = {}, options) {
      return new Promise(function (resolve, reject) {
        const callback = registerCallback(function (response) {
          resolve(response)
          unregisterCallback(error)
        }, true)
        const error = registerCallback(function (failure) {
          reject(failure)
          unregisterCallback(callback)
        }, true)

        try {
          window.__WEVRA_INTERNALS__.ipc({ cmd, callback, error, payload, options })
        } catch (thrown) {
          // Nothing was sent: leave no identifier behind. The promise rejects with the exception.
          unregisterCallback(callback)
          unregisterCallback(error)
          throw thrown
        }
      })
    }
  })
})()
