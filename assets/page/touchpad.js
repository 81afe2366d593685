// The touchpad page: the phone protocol over a WebSocket to the agent that served this page.
'use strict';

const NAME_KEY = 'tovarek.deviceName';
const TAP_MS = 250;           // a touch that ends sooner, having stayed within TAP_SLOP, is a tap
const TAP_SLOP = 10;          // CSS pixels
const DOUBLE_TAP_MS = 300;    // a touch this soon after a tap may turn it into a drag
const SCROLL_PX = 10;         // CSS pixels of two-finger travel per scroll unit
const RECONNECT_MS = [500, 1000, 2000, 4000, 8000];
const WAITING = 'Waiting for approval on the computer';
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

function defaultName() {
  const ua = navigator.userAgent;
  const device = /iPad/.test(ua) ? 'iPad'
    : /iPhone|iPod/.test(ua) ? 'iPhone'
    : /Android/.test(ua) ? (/Mobile/.test(ua) ? 'Android phone' : 'Android tablet')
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

let deviceName = storedName() || defaultName();
nameButton.textContent = deviceName;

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

function show(text, kind, note = '') {
  statusLine.textContent = text;
  statusLine.className = kind;
  detail.textContent = note;
  retryButton.hidden = kind !== 'declined';
}

function connect() {
  clearTimeout(retryTimer);
  const ws = new WebSocket(`ws://${location.host}/`);
  socket = ws;
  state = 'waiting';
  ws.onopen = () => ws.send(JSON.stringify(pairing.hello(deviceName)));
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
      show(reply.message, 'declined');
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
    show(WAITING, '', 'Connection lost, trying again…');
    retryTimer = setTimeout(connect, delay);
  };
}

function reconnectNow() {
  const old = socket;
  socket = null;
  if (old) old.close();
  attempt = 0;
  show(WAITING, '');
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

// ---- The pad: pointer events of up to two fingers.

const fingers = new Map();  // pointerId -> {x, y}
let one = null;             // the one-finger gesture under way
let two = null;             // the two-finger gesture under way
let ignoring = false;       // a third finger came: nothing more until all are lifted
let lastTap = -Infinity;    // when the last one-finger tap ended
let pendingClick = 0;       // the timer of a tap's click, held back in case a drag follows

function flushClick() {
  if (!pendingClick) return;
  clearTimeout(pendingClick);
  pendingClick = 0;
  send({ type: 'mouse_button', button: 'left', action: 'click' });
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

pad.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  try {
    pad.setPointerCapture(event.pointerId);
  } catch {
    // The pointer is already gone; its up event follows.
  }
  fingers.set(event.pointerId, { x: event.clientX, y: event.clientY });
  if (ignoring) return;
  if (fingers.size === 1) {
    // A touch soon after a tap either taps again (a double click) or, moved, drags.
    const afterTap = event.timeStamp - lastTap < DOUBLE_TAP_MS && pendingClick !== 0;
    if (afterTap) {
      clearTimeout(pendingClick);
      pendingClick = 0;
    }
    one = { start: event.timeStamp, x: event.clientX, y: event.clientY, moved: false, afterTap, dragging: false };
    two = null;
  } else if (fingers.size === 2) {
    releaseDrag();
    flushClick();
    if (one && one.afterTap && !one.moved) send({ type: 'mouse_button', button: 'left', action: 'click' });
    one = null;
    const c = centre();
    two = { start: event.timeStamp, last: c, first: c, mode: null };
  } else {
    releaseDrag();
    one = null;
    two = null;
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
  }
});

function moveOne(dx, dy, finger) {
  if (!one.moved && Math.hypot(finger.x - one.x, finger.y - one.y) > TAP_SLOP) {
    one.moved = true;
    if (one.afterTap) {
      one.dragging = true;
      send({ type: 'mouse_button', button: 'left', action: 'down' });
    }
  }
  send({ type: 'pointer_move', dx, dy });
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
    const dx = (now.x - two.last.x) / SCROLL_PX;
    const dy = (now.y - two.last.y) / SCROLL_PX;
    if (dx || dy) send({ type: 'scroll', dx, dy });
  } else {
    const delta = now.spread - two.last.spread;
    if (delta) send({ type: 'zoom', delta });
  }
  two.last = now;
}

function lift(event, cancelled) {
  if (!fingers.delete(event.pointerId)) return;
  if (ignoring) {
    if (fingers.size === 0) ignoring = false;
    return;
  }
  if (one) {
    const quick = event.timeStamp - one.start < TAP_MS;
    if (one.dragging) {
      releaseDrag();
    } else if (!cancelled && !one.moved && quick) {
      if (one.afterTap) {
        // The second tap of a double tap: both clicks now, close enough to count as a double click.
        send({ type: 'mouse_button', button: 'left', action: 'click' });
        send({ type: 'mouse_button', button: 'left', action: 'click' });
      } else {
        lastTap = event.timeStamp;
        pendingClick = setTimeout(flushClick, DOUBLE_TAP_MS);
      }
    } else if (one.afterTap) {
      send({ type: 'mouse_button', button: 'left', action: 'click' });  // the first tap's
    }
    one = null;
  } else if (two) {
    if (!cancelled && !two.mode && event.timeStamp - two.start < TAP_MS) {
      send({ type: 'mouse_button', button: 'right', action: 'click' });
    }
    two = null;
    if (fingers.size > 0) ignoring = true;  // the other finger's lift ends the gesture
  }
}

pad.addEventListener('pointerup', (event) => lift(event, false));
pad.addEventListener('pointercancel', (event) => lift(event, true));
pad.addEventListener('contextmenu', (event) => event.preventDefault());
// iOS Safari zooms on its own gestures unless told not to.
for (const type of ['gesturestart', 'gesturechange', 'dblclick']) {
  document.addEventListener(type, (event) => event.preventDefault());
}
document.addEventListener('touchmove', (event) => event.preventDefault(), { passive: false });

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
  if (text) send({ type: 'text_input', text });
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
    send({ type: 'key_tap', key: 'enter' });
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

for (const button of document.querySelectorAll('[data-key]')) {
  button.addEventListener('click', () => send({ type: 'key_tap', key: button.dataset.key }));
}
for (const button of document.querySelectorAll('[data-keys]')) {
  button.addEventListener('click', () => send({ type: 'shortcut', keys: button.dataset.keys.split(' ') }));
}
for (const button of document.querySelectorAll('[data-action]')) {
  button.addEventListener('click', () => send({ type: 'system_action', action: button.dataset.action }));
}
// Buttons keep the hidden field focused, so the keyboard stays open while they are used
// (and the keyboard button can tell whether to open or close it).
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
}

resetField();
show(WAITING, '');
connect();
