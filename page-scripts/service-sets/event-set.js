// Lets the page's event code release the handler of a listener it no longer wants; the unlisten
// command removes only the native record.
if (!Object.getOwnPropertyDescriptor(window, '__WEVRA_EVENT_PLUGIN_INTERNALS__')) {
  Object.defineProperty(window, '__WEVRA_EVENT_PLUGIN_INTERNALS__', {
    value: {
      unregisterListener: function (event, eventId) {
        const listeners = window['__internal_unstable_listeners_object_id__'] || {}
        const eventListeners = listeners[event]
        // The listener record stays; only its handler goes.
        const record = eventListeners && eventListeners[eventId]
        if (record) {
          window.__WEVRA_INTERNALS__.unregisterCallback(record.handlerId)
        }
      }
    }
  })
}
