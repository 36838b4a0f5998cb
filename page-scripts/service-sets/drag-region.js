// Elements marked with the drag attribute act as the window's title bar: a press asks to drag the
// window, a double press toggles maximised. "deep" marks an element and everything inside it, an
// empty value or "true" the element itself, "false" opts out.
const invoke = (cmd, args) => window.__WEVRA_INTERNALS__.invoke(cmd, args)

const dragAttribute = 'data-wevra-drag-region'
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'])
const interactiveRoles = new Set([
  'button',
  'link',
  'menuitem',
  'tab',
  'checkbox',
  'radio',
  'switch',
  'option'
])

// Controls keep their presses, even inside a deep drag region. Comparisons are exact, case included.
function isClickable(element) {
  if (clickableTags.has(element.tagName)) {
    return true
  }
  const editable = element.getAttribute('contenteditable')
  if (editable !== null && editable !== 'false') {
    return true
  }
  const tabindex = element.getAttribute('tabindex')
  if (tabindex !== null && tabindex !== '-1') {
    return true
  }
  const role = element.getAttribute('role')
  return role !== null && interactiveRoles.has(role)
}

// Walks the composed path from the target outward; only HTML elements count.
function inDragRegion(event) {
  const path = event.composedPath()
  for (let index = 0; index < path.length; index++) {
    const entry = path[index]
    if (!(entry instanceof HTMLElement)) {
      continue
    }
    const value = entry.getAttribute(dragAttribute)
    if (value === null) {
      if (isClickable(entry)) {
        return false
      }
      continue
    }
    if (value === 'false') {
      return false
    }
    if (value === 'deep') {
      return true
    }
    if (value === '' || value === 'true') {
      return index === 0
    }
    // Any other value decides nothing: the ancestors do.
  }
  return false
}

document.addEventListener('mousedown', function (event) {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !inDragRegion(event)) {
    return
  }
  event.preventDefault()
  event.stopImmediatePropagation()
  invoke(event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging')
})
