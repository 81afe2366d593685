// Prints the sealed channel's known-answer vector as the page computes it (tweetnacl and
// js-sha256 as vendored, assets/page/pairing.js's key schedule), for tests/unit/sealed_channel_test.cpp,
// which checks that libsodium on the agent's side gives the same bytes.
// Run: node tests/page/channel_vector.js
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const page = path.join(__dirname, '..', '..', 'assets', 'page');
const context = {
  location: { hash: '', pathname: '/', search: '' }, history: { replaceState() {} },
  localStorage: { getItem() { return null; }, setItem() {}, removeItem() {} },
  TextEncoder, TextDecoder, Uint8Array, WebSocket: { CONNECTING: 0, OPEN: 1, CLOSED: 3 },
  crypto: require('crypto').webcrypto,
};
context.window = context;
context.self = context;
vm.createContext(context);
for (const file of ['vendor/sha256.js', 'vendor/nacl-fast.js', 'pairing.js']) {
  vm.runInContext(fs.readFileSync(path.join(page, file), 'utf8') + '\nthis.pairing = typeof pairing === "undefined" ? undefined : pairing;', context);
}
const { nacl, sha256, pairing } = context;
const hex = (b) => Buffer.from(b).toString('hex');
const bytes = (h) => new Uint8Array(Buffer.from(h, 'hex'));

const pageSecret = bytes('77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a');
const agentSecret = bytes('5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb');
const pagePublic = nacl.scalarMult.base(pageSecret);
const agentPublic = nacl.scalarMult.base(agentSecret);
const pageRandom = new Uint8Array(32).fill(1);
const agentRandom = new Uint8Array(32).fill(2);
const credential = new TextEncoder().encode('0123456789abcdef0123456789abcdef');
const opening = new Uint8Array([1, 1, ...pagePublic, ...pageRandom]);
const shared = nacl.scalarMult(pageSecret, agentPublic);
const keys = pairing.deriveKeys(opening, agentPublic, agentRandom, shared, credential);
const hello = new TextEncoder().encode('{"type":"hello","device_name":"Pad"}');
console.log(JSON.stringify({
  pagePublic: hex(pagePublic), agentPublic: hex(agentPublic), shared: hex(shared),
  pageToAgent: hex(keys.pageToAgent), agentToPage: hex(keys.agentToPage),
  agentConfirms: hex(keys.agentConfirms), pageConfirms: hex(keys.pageConfirms), deviceKey: hex(keys.deviceKey),
  frame0: hex(nacl.secretbox(hello, pairing.frameNonce(0), keys.pageToAgent)),
  frame1: hex(nacl.secretbox(hello, pairing.frameNonce(1), keys.pageToAgent)),
  nonce258: hex(pairing.frameNonce(258)),
}, null, 1));
