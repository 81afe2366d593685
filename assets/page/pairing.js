// Pairing for the touchpad page: the one-time secret that the computer's QR code puts after '#'
// in the address, and the device key that lets this browser back in later without a prompt.
// The key is proven by an HMAC over the computer's fresh challenge; it never travels again.
'use strict';

const pairing = (() => {
  const KEY_ITEM = 'tovarek.deviceKey';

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
      if (device && typeof device.id === 'string' && typeof device.key === 'string') return device;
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

  function hexBytes(hex) {
    const bytes = [];
    for (let i = 0; i + 1 < hex.length; i += 2) bytes.push(parseInt(hex.slice(i, i + 2), 16));
    return bytes;
  }

  return {
    // The hello of a new connection: the secret, which is used once, or else the name of the
    // key this browser holds.
    hello(deviceName) {
      const message = { type: 'hello', device_name: deviceName, keeps_key: true };
      const device = storedDevice();
      if (secret) {
        message.pairing_secret = secret;
        secret = null;
      } else if (device) {
        message.device_id = device.id;
      }
      return message;
    },

    // Takes the replies about pairing: answers a challenge on ws with the proof, keeps a key
    // given with the connected reply. True when the reply needs nothing more of the page.
    onReply(reply, ws, deviceName) {
      if (reply.type === 'challenge' && typeof reply.nonce === 'string') {
        const device = storedDevice();
        const proof = device ? sha256.hmac.hex(hexBytes(device.key), reply.nonce) : '';
        ws.send(JSON.stringify({
          type: 'hello', device_name: deviceName, keeps_key: true, device_id: device ? device.id : '', proof,
        }));
        return true;
      }
      if (reply.type === 'connected' && typeof reply.deviceId === 'string' && typeof reply.deviceKey === 'string') {
        storeDevice(reply.deviceId, reply.deviceKey);
      }
      return false;
    },
  };
})();
