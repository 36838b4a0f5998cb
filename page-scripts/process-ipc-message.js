function processIpcMessage(payload) {
  // Objects that know their own bridge form (channels, for instance) expose it under this name.
  const SERIALIZE_TO_IPC_FN = '__WEVRA_TO_IPC_KEY__'

  // Byte buffers and arrays go to fetch as the request body itself.
  if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload)) {
    return { contentType: 'application/octet-stream', data: payload }
  }

  const data = JSON.stringify(payload, (_key, value) => {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    }
    if (value instanceof Uint8Array) {
      return Array.from(value)
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
    }
    if (typeof value === 'object' && value !== null && SERIALIZE_TO_IPC_FN in value) {
      return value[SERIALIZE_TO_IPC_FN]()
    }
    return value
  })
  return { contentType: 'application/json', data }
}
