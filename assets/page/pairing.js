// Pairing and the sealed channel of the touchpad page. The link to the computer is a WebSocket
// over plain http, which anyone on the network can read and change, so everything the page
// says and hears travels sealed (tweetnacl's secretbox) under keys that a fresh X25519 key
// agreement makes together with what the page holds: the one-time secret that the computer's
// QR code puts after '#' in the address, or later the device key this browser keeps. Neither
// ever crosses the network. The agent's side is src/link/sealed_channel.cpp, step for step.
'use strict';

const pairing = (() => {
  const KEY_ITEM = 'tovarek.deviceKey';
  const LABEL = 'tovarek sealed channel 1';
  const KIND = { none: 0, secret: 1, key: 2 };
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // Read once, then taken out of the address bar, the history and any bookmark made later.
  let secret = null;
  if (location.hash) {
    const found = /^#p=([0-9A-Za-z]{1,128})$/.exec(location.hash);
    if (found) secret = found[1];
    history.replaceState(null, '', location.pathname + location.search);
  }

  function storedDevice() {
    try {
      const device = JSON.parse(localStorage.getItem(KEY_ITEM));
      if (device && /^[0-9a-f]{32}$/.test(device.id) && /^[0-9a-f]{64}$/.test(device.key)) return device;
    } catch {
      // No storage (a private mode) or a damaged item: the page is a new phone.
    }
    return null;
  }

  function storeDevice(id, key) {
    try {
      localStorage.setItem(KEY_ITEM, JSON.stringify({ id, key }));
    } catch {}
  }

  function forgetDevice() {
    try {
      localStorage.removeItem(KEY_ITEM);
    } catch {}
  }

  function fromHex(hex) {
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
    return bytes;
  }

  function toHex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  function concat(...parts) {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    let diff = 0;
    for (let i = 0; i < a.length; i += 1) diff |= a[i] ^ b[i];
    return diff === 0;
  }

  // The nonce of frame number n: n in 8 bytes, little-endian, then zeros.
  function frameNonce(n) {
    const nonce = new Uint8Array(nacl.secretbox.nonceLength);
    for (let i = 0, v = n; i < 8; i += 1, v = Math.floor(v / 256)) nonce[i] = v % 256;
    return nonce;
  }

  // The keys of one channel, as the agent derives them.
  function deriveKeys(opening, agentPublic, agentRandom, shared, credential) {
    const th = new Uint8Array(sha256.array(concat(encoder.encode(LABEL), opening, agentPublic, agentRandom)));
    const prk = sha256.hmac.array(th, concat(shared, [credential.length], credential));
    const purpose = (label) => new Uint8Array(sha256.hmac.array(prk, concat(encoder.encode(label), th)));
    return {
      pageToAgent: purpose('page to agent'),
      agentToPage: purpose('agent to page'),
      agentConfirms: purpose('agent confirms'),
      pageConfirms: purpose('page confirms'),
      deviceKey: purpose('device key'),
    };
  }

  // What this connection presents: the secret (used once, whatever comes of it), else the key.
  function takeCredential() {
    if (secret) {
      const used = secret;
      secret = null;
      return { kind: KIND.secret, bytes: encoder.encode(used), id: new Uint8Array(0) };
    }
    const device = storedDevice();
    if (device) return { kind: KIND.key, bytes: fromHex(device.key), id: fromHex(device.id) };
    return { kind: KIND.none, bytes: new Uint8Array(0), id: new Uint8Array(0) };
  }

  // A sealed channel to url, used as a WebSocket is: onopen once the channel is confirmed,
  // onmessage with each opened text, send(text), close(), onclose. Anything that does not open
  // as the next frame closes it.
  function open(url) {
    const ws = new WebSocket(url);
    ws.binaryType = 'arraybuffer';
    const channel = { readyState: WebSocket.CONNECTING, onopen: null, onmessage: null, onclose: null };
    let stage = 'opening';
    let credential = null;
    let mine = null;
    let opening = null;
    let keys = null;
    let sent = 0;
    let received = 0;

    function fail() {
      stage = 'closed';
      ws.close();
    }

    ws.onopen = () => {
      credential = takeCredential();
      mine = nacl.box.keyPair();
      opening = concat([1, credential.kind], mine.publicKey, nacl.randomBytes(32), credential.id);
      ws.send(opening);
    };

    ws.onmessage = (event) => {
      if (typeof event.data === 'string') {
        // Only a refusal comes in clear, before the channel is open: the agent knows no such key.
        try {
          const refusal = JSON.parse(event.data);
          if (stage === 'opening' && credential && credential.kind === KIND.key && refusal.message === 'Unknown device') {
            forgetDevice();
          }
        } catch {}
        fail();
        return;
      }
      const bytes = new Uint8Array(event.data);
      if (stage === 'opening') {
        if (bytes.length !== 96) return fail();
        const agentPublic = bytes.subarray(0, 32);
        const shared = nacl.scalarMult(mine.secretKey, agentPublic);
        if (shared.every((b) => b === 0)) return fail();
        keys = deriveKeys(opening, agentPublic, bytes.subarray(32, 64), shared, credential.bytes);
        if (!sameBytes(keys.agentConfirms, bytes.subarray(64, 96))) {
          // The agent does not hold this credential: a key it no longer knows is dropped, so that
          // the next connection asks as a new phone, once, rather than failing for ever.
          if (credential.kind === KIND.key) forgetDevice();
          return fail();
        }
        ws.send(keys.pageConfirms);
        stage = 'open';
        channel.readyState = WebSocket.OPEN;
        if (channel.onopen) channel.onopen();
        return;
      }
      if (stage !== 'open') return;
      const plain = nacl.secretbox.open(bytes, frameNonce(received), keys.agentToPage);
      if (!plain) return fail();
      received += 1;
      const text = decoder.decode(plain);
      keepGivenKey(text);
      if (channel.onmessage) channel.onmessage({ data: text });
    };

    // A connected reply that names a new device key: the key is the one this channel derived.
    function keepGivenKey(text) {
      try {
        const reply = JSON.parse(text);
        if (reply.type === 'connected' && typeof reply.deviceId === 'string' && /^[0-9a-f]{32}$/.test(reply.deviceId)
            && credential.kind !== KIND.key) {
          storeDevice(reply.deviceId, toHex(keys.deviceKey));
        }
      } catch {}
    }

    ws.onclose = () => {
      stage = 'closed';
      channel.readyState = WebSocket.CLOSED;
      if (channel.onclose) channel.onclose();
    };

    channel.send = (text) => {
      if (stage !== 'open') return;
      ws.send(nacl.secretbox(encoder.encode(text), frameNonce(sent), keys.pageToAgent));
      sent += 1;
    };
    channel.close = () => {
      stage = 'closed';
      ws.close();
    };
    return channel;
  }

  return {
    open,
    // The key schedule and the frame nonces, also for the known-answer test of both ends.
    deriveKeys,
    frameNonce,

    hello(deviceName) {
      return { type: 'hello', device_name: deviceName };
    },

    // Replies need nothing more of the page: a new key is kept as the channel opens the reply.
    onReply() {
      return false;
    },
  };
})();
