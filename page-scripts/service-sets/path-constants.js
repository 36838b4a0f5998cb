// The path separator and the list delimiter that the path commands use, the same on every platform.
const plugins = window.__WEVRA_INTERNALS__.plugins
if (!Object.getOwnPropertyDescriptor(plugins, 'path')) {
  // By value alone: not writable, not enumerable, not configurable.
  Object.defineProperty(plugins, 'path', { value: { sep: '\\', delimiter: ';' } })
}
