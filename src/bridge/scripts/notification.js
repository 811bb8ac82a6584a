// Replaces the page's notification constructor by one that asks the shell to show the
// notification. The runtime wraps this text in a function that it calls at once.
const bridge = window.__VELMORA_BRIDGE__
let permission = 'default'

function permissionFromAnswer(answer) {
  return answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer
}

function requestPermission() {
  return bridge.invoke('plugin:notification|request_permission', {}).then((answer) => {
    permission = permissionFromAnswer(answer)
    return answer
  })
}

// A plain function: the object that `new` makes has none of the standard members.
function Notification(title, options) {
  const notification = options || {}
  notification.title = title
  Object.freeze(notification)
  bridge.invoke('plugin:notification|notify', { options: notification })
}

Object.defineProperty(Notification, 'permission', {
  enumerable: true,
  get: () => permission,
  set: () => {
    throw new Error('Readonly property')
  },
})
Notification.requestPermission = requestPermission
window.Notification = Notification

const settled = __TEMPLATE_windows__
  ? Promise.resolve(true)
  : bridge.invoke('plugin:notification|is_permission_granted', {})
settled.then((granted) => {
  if (granted) {
    permission = 'granted'
  }
})
