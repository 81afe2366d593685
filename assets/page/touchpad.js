// The touchpad page: the phone protocol over a WebSocket to the agent that served this page.
'use strict';

const NAME_KEY = 'tovarek.deviceName';
const POINTER_SPEED_KEY = 'tovarek.pointerSpeed';
const SCROLL_SPEED_KEY = 'tovarek.scrollSpeed';
const PINCH_SPEED_KEY = 'tovarek.pinchSpeed';
const REVERSE_SCROLL_KEY = 'tovarek.reverseScroll';
const TAP_MS = 250;           // a touch that ends sooner, having stayed within TAP_SLOP, is a tap
const TAP_SLOP = 10;          // CSS pixels
const DOUBLE_TAP_MS = 300;    // a touch this soon after a tap may turn it into a drag
const LONG_PRESS_MS = 500;    // a touch held this long without moving is a right click
const SCROLL_PX = 10;         // CSS pixels of two-finger travel per scroll unit, at scroll speed 1
// The agent zooms one step per 20 units of zoom delta; a pinch that changes the fingers'
// distance by 25 % is one step at pinch speed 1.
const ZOOM_UNITS_PER_STEP = 20;
const PINCH_RATIO_PER_STEP = 1.25;
const RECONNECT_MS = [500, 1000, 2000, 4000, 8000];
const DECLINE_WAIT_MS = 10000;  // the computer turns this phone away at once for as long after a decline
const CONNECTING = 'Connecting to the computer…';
const WAITING = 'Waiting for approval on the computer';
const WAITING_HOW = 'On the computer, click Allow in the Tovarek window (or answer y where Tovarek runs in a terminal), or scan the QR code it shows.';
const WAITING_AFTER_MS = 1500;  // a phone the computer knows is connected before this
const GONE = 'The computer is not answering';
const DECLINED = 'Connection declined';
const DISCONNECTED = 'Disconnected on the computer';

const $ = (id) => document.getElementById(id);
const statusLine = $('status');
const detail = $('detail');
const nameButton = $('name');
const retryButton = $('retry');
const pad = $('pad');
const field = $('typing');

// ---- The device name: set once, kept in this browser.

// The model an Android browser names in its user agent ("Pixel 8"); Chrome's reduced one says "K".
function androidModel(ua) {
  const match = /Android [^;)]*; ([^;)]+?)(?: Build\/[^;)]*)?\)/.exec(ua);
  const model = match ? match[1].trim() : '';
  return model && model !== 'K' && model.length <= 40 ? model : '';
}

function defaultName(model = androidModel(navigator.userAgent)) {
  const ua = navigator.userAgent;
  const device = /iPad/.test(ua) ? 'iPad'
    : /iPhone|iPod/.test(ua) ? 'iPhone'
    : /Android/.test(ua) ? (model || (/Mobile/.test(ua) ? 'Android phone' : 'Android tablet'))
    : 'Phone';
  const browser = /EdgA|EdgiOS|Edg\//.test(ua) ? 'Edge'
    : /SamsungBrowser/.test(ua) ? 'Samsung Internet'
    : /Firefox|FxiOS/.test(ua) ? 'Firefox'
    : /OPR|OPT\//.test(ua) ? 'Opera'
    : /Chrome|CriOS|Chromium/.test(ua) ? 'Chrome'
    : /Safari/.test(ua) ? 'Safari'
    : 'browser';
  return `${device} (${browser})`;
}

function storedName() {
  try {
    return localStorage.getItem(NAME_KEY);
  } catch {
    return null;  // storage can be off in private modes
  }
}

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {}
}

let deviceName = storedName() || defaultName();
nameButton.textContent = deviceName;
// Chrome tells the model only when asked; phones of one kind are then told apart by it.
if (!storedName() && !androidModel(navigator.userAgent) && navigator.userAgentData &&
    navigator.userAgentData.getHighEntropyValues) {
  navigator.userAgentData.getHighEntropyValues(['model']).then((values) => {
    const model = (values.model || '').trim().slice(0, 40);
    const better = model ? defaultName(model) : deviceName;
    if (better === deviceName || storedName()) return;
    deviceName = better;
    nameButton.textContent = better;
    if (state !== 'connected') reconnectNow();
  }).catch(() => {});
}

nameButton.addEventListener('click', () => {
  const answer = prompt('Name of this phone, as the computer shows it:', deviceName);
  const name = answer === null ? '' : answer.trim();
  if (!name || name === deviceName) return;
  deviceName = name;
  nameButton.textContent = name;
  try {
    localStorage.setItem(NAME_KEY, name);
  } catch {}
  // The computer shows phones by name: a new hello tells it the new one (a phone without a
  // device key is asked again).
  reconnectNow();
});

// ---- The link: hello, then input; reconnects by itself after a drop.

let socket = null;
let state = 'waiting';  // waiting | connected | declined
let attempt = 0;
let retryTimer = 0;
let countdown = 0;      // the timer that counts down a wait shown in the detail line
let declinedAt = 0;
let waitingTimer = 0;   // shows the approval wait, unless the computer lets the phone in first

function show(text, kind, note = '') {
  statusLine.textContent = text;
  statusLine.className = kind;
  detail.textContent = note;
  retryButton.hidden = kind !== 'declined';
}

// Shows note(seconds left) every second until at, then done().
function countDown(at, note, done) {
  clearInterval(countdown);
  const tick = () => {
    const left = Math.ceil((at - Date.now()) / 1000);
    if (left <= 0) {
      clearInterval(countdown);
      countdown = 0;
      done();
    } else {
      detail.textContent = note(left);
    }
  };
  countdown = setInterval(tick, 250);
  tick();
}

function showDeclined() {
  show(DECLINED, 'declined');
  retryButton.disabled = true;
  countDown(declinedAt + DECLINE_WAIT_MS,
    (left) => `The computer said no. It turns this phone away for ${left} s more, then you can ask again.`,
    () => {
      retryButton.disabled = false;
      detail.textContent = 'Tap Ask again, then allow this phone on the computer.';
    });
}

function connect() {
  clearTimeout(retryTimer);
  const ws = pairing.open(`ws://${location.host}/`);
  socket = ws;
  state = 'waiting';
  ws.onopen = () => {
    ws.send(JSON.stringify(pairing.hello(deviceName)));
    clearInterval(countdown);
    // A phone the computer knows is let in at once: no approval wait flashes by.
    show(CONNECTING, '');
    clearTimeout(waitingTimer);
    waitingTimer = setTimeout(() => {
      if (socket === ws && state === 'waiting') show(WAITING, '', WAITING_HOW);
    }, WAITING_AFTER_MS);
  };
  ws.onmessage = (event) => {
    let reply;
    try {
      reply = JSON.parse(event.data);
    } catch {
      return;
    }
    if (pairing.onReply(reply, ws, deviceName)) return;
    if (reply.type === 'connected') {
      state = 'connected';
      attempt = 0;
      show(`Connected to ${reply.serverName}`, 'connected');
    } else if (reply.type === 'error' && (reply.message === DECLINED || reply.message === DISCONNECTED)) {
      state = 'declined';
      if (reply.message === DECLINED) {
        declinedAt = Date.now();
        showDeclined();
      } else {
        clearInterval(countdown);
        show(reply.message, 'declined', 'Tap Ask again to connect once more.');
        retryButton.disabled = false;
      }
    }
  };
  ws.onclose = () => {
    if (socket !== ws) return;
    socket = null;
    releaseDrag();
    if (state === 'declined') return;  // asking again is the user's choice
    state = 'waiting';
    const delay = RECONNECT_MS[Math.min(attempt, RECONNECT_MS.length - 1)];
    attempt += 1;
    show(GONE, 'gone');
    // A reload while the agent is away would end on the browser's error page: this page stays.
    countDown(Date.now() + delay,
      (left) => `Is Tovarek running on it? Trying again in ${left} s; no need to reload.`,
      () => { detail.textContent = 'Trying again…'; });
    retryTimer = setTimeout(connect, delay);
  };
}

function reconnectNow() {
  const old = socket;
  socket = null;
  if (old) old.close();
  attempt = 0;
  clearInterval(countdown);
  show(CONNECTING, '');
  connect();
}

function send(message) {
  if (state === 'connected' && socket && socket.readyState === WebSocket.OPEN) {
    socket.send(JSON.stringify(message));
  }
}

retryButton.addEventListener('click', reconnectNow);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible' && !socket && state !== 'declined') reconnectNow();
});

// ---- Settings: pointer and scroll speed, kept in this browser.

function speedSetting(id, key, fallback) {
  const input = $(id);
  const output = $(`${id}-value`);
  const saved = Number(stored(key));
  const setting = { value: saved > 0 ? saved : fallback };
  const showValue = () => { output.textContent = `×${setting.value}`; };
  input.value = String(setting.value);
  showValue();
  input.addEventListener('input', () => {
    setting.value = Number(input.value);
    showValue();
    store(key, String(setting.value));
  });
  return setting;
}

const pointerSpeed = speedSetting('pointer-speed', POINTER_SPEED_KEY, 1);
const scrollSpeed = speedSetting('scroll-speed', SCROLL_SPEED_KEY, 1);
const pinchSpeed = speedSetting('pinch-speed', PINCH_SPEED_KEY, 1);
// Natural scrolling by default, as on a phone: the content follows the fingers on both axes.
const reverseBox = $('reverse-scroll');
let reverseScroll = stored(REVERSE_SCROLL_KEY) === '1';
reverseBox.checked = reverseScroll;
reverseBox.addEventListener('change', () => {
  reverseScroll = reverseBox.checked;
  store(REVERSE_SCROLL_KEY, reverseScroll ? '1' : '0');
});
$('settings-button').addEventListener('click', () => {
  const panel = $('settings');
  panel.hidden = !panel.hidden;
  $('settings-button').setAttribute('aria-expanded', String(!panel.hidden));
});

const fullscreenButton = $('fullscreen');
if (document.documentElement.requestFullscreen) {
  fullscreenButton.hidden = false;
  fullscreenButton.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  });
}

// ---- The pad: pointer events of up to three fingers.

const fingers = new Map();  // pointerId -> {x, y, trace}
let one = null;             // the one-finger gesture under way
let two = null;             // the two-finger gesture under way
let three = null;           // the three-finger gesture under way
let ignoring = false;       // the gesture is over: nothing more until all fingers are lifted
let lastTap = -Infinity;    // when the last one-finger tap ended

// A click, with the sticky modifiers that are on (a Ctrl-click); they are used up by it. Only the
// page's own channel carries modifiers on a button: the agent holds them around the click.
function click(button) {
  const modifiers = heldModifiers();
  const message = { type: 'mouse_button', button, action: 'click' };
  if (modifiers.length) message.modifiers = modifiers;
  send(message);
  releaseModifiers();
  if (state === 'connected' && navigator.vibrate) navigator.vibrate(10);
}

function releaseDrag() {
  if (one && one.dragging) {
    one.dragging = false;
    send({ type: 'mouse_button', button: 'left', action: 'up' });
  }
}

function centre() {
  const [a, b] = [...fingers.values()];
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, spread: Math.hypot(a.x - b.x, a.y - b.y) };
}

// A dot under each finger, so that a touch visibly landed; it fades once the finger lifts.
function traceAt(x, y, trace = document.createElement('span')) {
  const box = pad.getBoundingClientRect();
  trace.className = 'trace';
  trace.style.left = `${x - box.left}px`;
  trace.style.top = `${y - box.top}px`;
  if (!trace.parentNode) pad.appendChild(trace);
  return trace;
}

function fadeTrace(trace) {
  trace.classList.add('gone');
  setTimeout(() => trace.remove(), 300);
}

pad.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  try {
    pad.setPointerCapture(event.pointerId);
  } catch {
    // The pointer is already gone; its up event follows.
  }
  fingers.set(event.pointerId, { x: event.clientX, y: event.clientY, trace: traceAt(event.clientX, event.clientY) });
  if (ignoring) return;
  if (fingers.size === 1) {
    // The tap before has clicked already; a touch soon after it holds the button down before
    // its first motion, so that a drag starts on what the pointer is on. Lifted without moving,
    // it is the second click of a double click.
    const afterTap = event.timeStamp - lastTap < DOUBLE_TAP_MS;
    one = { start: event.timeStamp, x: event.clientX, y: event.clientY, moved: false, afterTap, dragging: false,
      longPress: 0, pressedLong: false };
    two = null;
    if (!afterTap) {
      const finger = fingers.get(event.pointerId);
      const gesture = one;
      one.longPress = setTimeout(() => {
        if (one !== gesture || one.moved || fingers.size !== 1) return;
        one.pressedLong = true;
        finger.trace.classList.add('long');
        click('right');
        if (navigator.vibrate) navigator.vibrate(30);
      }, LONG_PRESS_MS);
    }
  } else if (fingers.size === 2) {
    releaseDrag();
    if (one) clearTimeout(one.longPress);
    one = null;
    const c = centre();
    two = { start: event.timeStamp, last: c, first: c, mode: null };
  } else if (fingers.size === 3 && two && !two.mode) {
    // A third finger before the two did anything: a three-finger tap, if all stay put.
    two = null;
    three = { start: event.timeStamp, first: new Map([...fingers].map(([id, f]) => [id, { x: f.x, y: f.y }])) };
  } else {
    releaseDrag();
    one = null;
    two = null;
    three = null;
    ignoring = true;
  }
});

pad.addEventListener('pointermove', (event) => {
  const finger = fingers.get(event.pointerId);
  if (!finger) return;
  const samples = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
  for (const sample of samples.length ? samples : [event]) {
    const dx = sample.clientX - finger.x;
    const dy = sample.clientY - finger.y;
    finger.x = sample.clientX;
    finger.y = sample.clientY;
    if (ignoring || (dx === 0 && dy === 0)) continue;
    if (one) moveOne(dx, dy, finger);
    else if (two && fingers.size === 2) moveTwo();
    else if (three) moveThree(event.pointerId, finger);
  }
  traceAt(finger.x, finger.y, finger.trace);
});

function moveOne(dx, dy, finger) {
  if (one.afterTap && !one.dragging && !one.moved) {
    one.dragging = true;
    send({ type: 'mouse_button', button: 'left', action: 'down' });
  }
  if (!one.moved && Math.hypot(finger.x - one.x, finger.y - one.y) > TAP_SLOP) {
    one.moved = true;
    clearTimeout(one.longPress);
  }
  send({ type: 'pointer_move', dx: dx * pointerSpeed.value, dy: dy * pointerSpeed.value });
}

function moveTwo() {
  const now = centre();
  if (!two.mode) {
    const travel = Math.hypot(now.x - two.first.x, now.y - two.first.y);
    const stretch = Math.abs(now.spread - two.first.spread);
    if (Math.max(travel, stretch) <= TAP_SLOP) return;
    two.mode = stretch > travel ? 'zoom' : 'scroll';
  }
  if (two.mode === 'scroll') {
    // The agent turns the wheel by dy as given and the horizontal wheel against dx: natural
    // scrolling sends the fingers' vertical travel as it is and their horizontal travel reversed.
    const step = SCROLL_PX / scrollSpeed.value;
    const sign = reverseScroll ? -1 : 1;
    const dx = -sign * (now.x - two.last.x) / step;
    const dy = sign * (now.y - two.last.y) / step;
    if (dx || dy) send({ type: 'scroll', dx, dy });
  } else if (now.spread > 0 && two.last.spread > 0) {
    // Steps by the ratio of the distances, so that a pinch zooms alike at any finger spacing.
    const steps = Math.log(now.spread / two.last.spread) / Math.log(PINCH_RATIO_PER_STEP);
    const delta = steps * ZOOM_UNITS_PER_STEP * pinchSpeed.value;
    if (delta) send({ type: 'zoom', delta });
  }
  two.last = now;
}

function moveThree(id, finger) {
  const first = three.first.get(id);
  if (first && Math.hypot(finger.x - first.x, finger.y - first.y) > TAP_SLOP) {
    three = null;
    ignoring = true;
  }
}

function lift(event, cancelled) {
  const finger = fingers.get(event.pointerId);
  if (!finger) return;
  fingers.delete(event.pointerId);
  fadeTrace(finger.trace);
  if (ignoring) {
    if (fingers.size === 0) ignoring = false;
    return;
  }
  if (one) {
    clearTimeout(one.longPress);
    const quick = event.timeStamp - one.start < TAP_MS;
    if (one.dragging) {
      releaseDrag();
      lastTap = -Infinity;
    } else if (one.pressedLong) {
      // The long press has right-clicked already.
    } else if (!cancelled && !one.moved && quick) {
      // A tap clicks at once; a second one soon after makes it a double click.
      click('left');
      lastTap = one.afterTap ? -Infinity : event.timeStamp;
    }
    one = null;
  } else if (two) {
    if (!cancelled && !two.mode && event.timeStamp - two.start < TAP_MS) click('right');
    two = null;
    if (fingers.size > 0) ignoring = true;  // the other finger's lift ends the gesture
  } else if (three) {
    if (!cancelled && event.timeStamp - three.start < TAP_MS) click('middle');
    three = null;
    if (fingers.size > 0) ignoring = true;
  }
}

pad.addEventListener('pointerup', (event) => lift(event, false));
pad.addEventListener('pointercancel', (event) => lift(event, true));
pad.addEventListener('contextmenu', (event) => event.preventDefault());
// iOS Safari zooms on its own gestures unless told not to.
for (const type of ['gesturestart', 'gesturechange', 'dblclick']) {
  document.addEventListener(type, (event) => event.preventDefault());
}
document.addEventListener('touchmove', (event) => {
  if (!event.target.closest || !event.target.closest('#settings')) event.preventDefault();
}, { passive: false });

// ---- Keys: the phone's own keyboard types into a hidden field; its changes are sent.

// The field always starts with this character, so that a backspace on an empty field is
// still an edit the page sees; it is never sent.
const SENTINEL = ' ';
let typed = '';  // the field's text after the sentinel, as last sent

function resetField() {
  typed = '';
  field.value = SENTINEL;
  field.setSelectionRange(1, 1);
}

function syncField() {
  const value = field.value;
  const lost = !value.startsWith(SENTINEL);
  const now = lost ? value : value.slice(SENTINEL.length);
  const before = Array.from(typed);
  const after = Array.from(now);
  let same = 0;
  while (same < before.length && same < after.length && before[same] === after[same]) same += 1;
  const erase = before.length - same + (lost && typed === '' && now === '' ? 1 : 0);
  if (erase > 0) send({ type: 'delete_backward', count: erase });
  const text = after.slice(same).join('');
  if (text && heldModifiers().length && after.length - same === 1) sendKey(text);
  else if (text) send({ type: 'text_input', text });
  typed = now;
  if (lost) {
    field.value = SENTINEL + now;
    field.setSelectionRange(field.value.length, field.value.length);
  }
}

field.addEventListener('input', syncField);
field.addEventListener('compositionend', syncField);
field.addEventListener('keydown', (event) => {
  if (event.isComposing) return;
  if (event.key === 'Enter') {
    event.preventDefault();
    syncField();
    sendKey('enter');
    resetField();
  } else if (event.key === 'Backspace' && field.value === SENTINEL) {
    event.preventDefault();
    send({ type: 'delete_backward', count: 1 });
  }
});
field.addEventListener('blur', () => {
  syncField();
  resetField();
  $('keyboard').classList.remove('on');
});
field.addEventListener('focus', () => $('keyboard').classList.add('on'));

// Focused inside the tap itself, or iOS keeps its keyboard closed.
$('keyboard').addEventListener('click', () => {
  if (document.activeElement === field) {
    field.blur();
  } else {
    resetField();
    field.focus();
  }
});

// Sticky modifiers: each stays on for the next key, from the row or the phone's keyboard, or for
// the next tap or click on the pad.
const modifierButtons = [...document.querySelectorAll('[data-modifier]')];

function heldModifiers() {
  return modifierButtons.filter((b) => b.classList.contains('on')).map((b) => b.dataset.modifier);
}

function releaseModifiers() {
  for (const button of modifierButtons) {
    button.classList.remove('on');
    button.setAttribute('aria-pressed', 'false');
  }
}

for (const button of modifierButtons) {
  button.addEventListener('click', () => {
    const on = button.classList.toggle('on');
    button.setAttribute('aria-pressed', String(on));
  });
}

// A key, with the modifiers that are on; they are used up by it.
function sendKey(key, extra = []) {
  const modifiers = [...new Set([...heldModifiers(), ...extra])];
  if (modifiers.length) send({ type: 'shortcut', keys: [...modifiers, key] });
  else send({ type: 'key_tap', key });
  releaseModifiers();
  if (navigator.vibrate && state === 'connected') navigator.vibrate(5);
}

for (const button of document.querySelectorAll('[data-key]')) {
  button.addEventListener('click', () => sendKey(button.dataset.key));
}
for (const button of document.querySelectorAll('[data-keys]')) {
  button.addEventListener('click', () => {
    const keys = button.dataset.keys.split(' ');
    sendKey(keys[keys.length - 1], keys.slice(0, -1));
  });
}
// An action shows nothing on the phone by itself: the button says it was sent.
function confirmSent(button) {
  if (state !== 'connected') return;
  button.classList.add('sent');
  if (button.dataset.action === 'screenshot') {
    const label = button.textContent;
    button.textContent = 'Saved';
    setTimeout(() => { button.textContent = label; }, 1200);
  }
  setTimeout(() => button.classList.remove('sent'), 1200);
  if (navigator.vibrate) navigator.vibrate(15);
}

for (const button of document.querySelectorAll('[data-action]')) {
  button.addEventListener('click', () => {
    send({ type: 'system_action', action: button.dataset.action });
    confirmSent(button);
  });
}
// Buttons keep the hidden field focused, so the keyboard stays open while they are used
// (and the keyboard button can tell whether to open or close it).
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
}

resetField();
show(CONNECTING, '');
connect();
