;(function () {
  // The "notification" member of the global script API, present only beside the core API.
  const api = window.velmora
  if (!api) {
    return
  }
  const { invoke, addPluginListener } = api.core

  const ScheduleEvery = Object.freeze({
    Year: 'year',
    Month: 'month',
    TwoWeeks: 'twoWeeks',
    Week: 'week',
    Day: 'day',
    Hour: 'hour',
    Minute: 'minute',
    Second: 'second',
  })

  const Importance = Object.freeze({ None: 0, Min: 1, Low: 2, Default: 3, High: 4 })

  const Visibility = Object.freeze({ Secret: -1, Private: 0, Public: 1 })

  // The three forms of a schedule, each holding the one key that the shell reads.
  class Schedule {
    constructor(form, value) {
      this[form] = value
    }

    static at(date, repeating = false, allowWhileIdle = false) {
      return new Schedule('at', { date, repeating, allowWhileIdle })
    }

    static interval(interval, allowWhileIdle = false) {
      return new Schedule('interval', { interval, allowWhileIdle })
    }

    static every(kind, count, allowWhileIdle = false) {
      return new Schedule('every', { interval: kind, count, allowWhileIdle })
    }
  }

  function sendNotification(options) {
    if (typeof options === 'string') {
      new window.Notification(options)
    } else {
      // A copy: the constructor freezes what it is given, and the caller's object stays its own.
      new window.Notification(options.title, { ...options })
    }
  }

  async function isPermissionGranted() {
    const permission = window.Notification.permission
    if (permission !== 'default') {
      return permission === 'granted'
    }
    return invoke('plugin:notification|is_permission_granted')
  }

  const notification = {
    sendNotification,
    isPermissionGranted,
    requestPermission: () => window.Notification.requestPermission(),
    registerActionTypes: (types) => invoke('plugin:notification|register_action_types', { types }),
    pending: () => invoke('plugin:notification|get_pending'),
    active: () => invoke('plugin:notification|get_active'),
    cancel: (notifications) => invoke('plugin:notification|cancel', { notifications }),
    cancelAll: () => invoke('plugin:notification|cancel'),
    removeActive: (notifications) => invoke('plugin:notification|remove_active', { notifications }),
    removeAllActive: () => invoke('plugin:notification|remove_active'),
    createChannel: (channel) => invoke('plugin:notification|create_channel', { ...channel }),
    removeChannel: (id) => invoke('plugin:notification|delete_channel', { id }),
    channels: () => invoke('plugin:notification|list_channels'),
    onNotificationReceived: (callback) =>
      addPluginListener('notification', 'notification', callback),
    onAction: (callback) => addPluginListener('notification', 'actionPerformed', callback),
    ScheduleEvery,
    Importance,
    Visibility,
    Schedule,
  }

  Object.defineProperty(api, 'notification', { value: notification, enumerable: true })
})()
