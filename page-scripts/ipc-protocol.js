// Sends every command call of this document to the shell: over the bridge scheme while it works,
// then, after its first failure, as messages through window.ipc. The invoke key stays a local
// constant of this function so that no published function's source text shows it.
;(function () {
  const __WEVRA_INVOKE_KEY__ = __TEMPLATE_invoke_key__
  const processIpcMessage = __RAW_process_ipc_message_fn__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  // Only the channel-data fetch may use the bridge scheme on Android.
  const canUseCustomProtocol = osName !== 'android'
  let customProtocolIpcFailed = false

  function readResponse(response, callback, error) {
    const callbackId = response.headers.get('Wevra-Response') === 'ok' ? callback : error
    const contentType = (response.headers.get('content-type') || '').split(',')[0]
    let body
    if (contentType === 'application/json') {
      body = response.json()
    } else if (contentType === 'text/plain') {
      body = response.text()
    } else {
      body = response.arrayBuffer()
    }
    return body.then((value) => [callbackId, value])
  }

  function sendIpcMessage(message) {
    const { cmd, callback, error, payload, options } = message

    if (!customProtocolIpcFailed && (canUseCustomProtocol || cmd === fetchChannelDataCommand)) {
      const { contentType, data } = processIpcMessage(payload)
      const callerHeaders = options == null ? undefined : options.headers
      // Throws for a header that Headers refuses, before anything is sent.
      const headers = new Headers(callerHeaders == null ? undefined : callerHeaders)
      headers.set('Content-Type', contentType)
      headers.set('Wevra-Callback', callback)
      headers.set('Wevra-Error', error)
      headers.set('Wevra-Invoke-Key', __WEVRA_INVOKE_KEY__)

      fetch(window.__WEVRA_INTERNALS__.convertFileSrc(cmd, 'ipc'), {
        method: 'POST',
        body: data,
        headers
      })
        .then((response) => readResponse(response, callback, error))
        .then(
          // An exception of the callback is the caller's and must not trigger a resend.
          ([callbackId, value]) => {
            window.__WEVRA_INTERNALS__.runCallback(callbackId, value)
          },
          (failure) => {
            console.warn(
              'IPC custom protocol failed, Wevra will now use the postMessage interface instead',
              failure
            )
            customProtocolIpcFailed = true
            sendIpcMessage(message)
          }
        )
      return
    }

    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __WEVRA_INVOKE_KEY__
    })
    window.ipc.postMessage(data)
  }

  Object.defineProperty(window.__WEVRA_INTERNALS__, 'postMessage', { value: sendIpcMessage })
})()
