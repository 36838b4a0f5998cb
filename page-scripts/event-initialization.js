// The listeners function that event delivery scripts call: runs the handlers of the listeners
// named by `ids` that this document registered for the event.
;(function () {
  const listenersObjectName = __TEMPLATE_listeners_object_name__

  Object.defineProperty(window, __TEMPLATE_listeners_function_name__, {
    value: function (eventData, ids) {
      const listenersObject = window[listenersObjectName]
      const listeners = (listenersObject && listenersObject[eventData.event]) || []
      for (const id of ids) {
        const listener = listeners[id]
        if (listener) {
          eventData.id = id
          window.__WEVRA_INTERNALS__.runCallback(listener.handlerId, eventData)
        }
      }
    }
  })
})()
