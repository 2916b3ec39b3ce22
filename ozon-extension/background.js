// The extension's service worker: one native-messaging port to the program,
// a "hello" at start, a "ping" on an alarm, acceptance events forwarded from
// the relay, and the last answer kept for the popup.
"use strict";

const HOST_NAME = "ru.tarvik.morvane";
const EXTENSION_VERSION = chrome.runtime.getManifest().version;
const PING_ALARM = "morvane-ping";
const REPLY_TIMEOUT_MS = 15000;
// Between two pipe instances the program briefly has none and the host answers
// "app_not_running" at once; these pauses (about two seconds in all) bridge
// that gap before the program is reported absent. A resent event carries the
// same eventId, so the program handles it once.
const RESEND_PAUSES_MS = [100, 200, 300, 600, 800];

let port = null;
let nextRequestId = 1;
const waiting = new Map(); // requestId -> resolve

function portGone() {
  const text = chrome.runtime.lastError ? chrome.runtime.lastError.message : "disconnected";
  port = null;
  const answer = { ok: false, status: "app_not_running", error: text };
  for (const resolve of waiting.values()) resolve(answer);
  waiting.clear();
}

function onReply(reply) {
  if (!reply || typeof reply !== "object" || !waiting.has(reply.replyTo)) return;
  const resolve = waiting.get(reply.replyTo);
  waiting.delete(reply.replyTo);
  resolve(reply);
}

function openPort() {
  if (port) return port;
  port = chrome.runtime.connectNative(HOST_NAME);
  port.onMessage.addListener(onReply);
  port.onDisconnect.addListener(portGone);
  return port;
}

// One message over the port; resolves with the host's reply.
function sendOnce(message) {
  const requestId = nextRequestId++;
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      waiting.delete(requestId);
      resolve({ ok: false, status: "timeout", error: "no reply" });
    }, REPLY_TIMEOUT_MS);
    waiting.set(requestId, (reply) => {
      clearTimeout(timer);
      resolve(reply);
    });
    try {
      openPort().postMessage({ ...message, requestId });
    } catch (e) {
      waiting.delete(requestId);
      clearTimeout(timer);
      port = null;
      resolve({ ok: false, status: "app_not_running", error: String(e && e.message ? e.message : e) });
    }
  });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Sends a message, resending while the host answers "app_not_running".
async function sendWithResends(message) {
  let reply = await sendOnce(message);
  for (const ms of RESEND_PAUSES_MS) {
    if (reply.status !== "app_not_running") break;
    await pause(ms);
    reply = await sendOnce(message);
  }
  await remember(message.type, reply);
  return reply;
}

// Messages go out one at a time: a message waiting behind a burst would
// otherwise spend its resend pauses in the host's queue, not at the pipe.
let inLine = Promise.resolve();
function send(message) {
  const sent = inLine.then(() => sendWithResends(message));
  inLine = sent.catch(() => {});
  return sent;
}

async function remember(type, reply) {
  const entry = { type, status: reply.status, ok: reply.ok === true, error: reply.error || "", at: Date.now() };
  const update = { lastReply: entry };
  if (type === "event") update.lastEvent = entry;
  await chrome.storage.local.set(update);
}

function hello() {
  return send({ type: "hello", extensionVersion: EXTENSION_VERSION });
}

function ping() {
  return send({ type: "ping", extensionVersion: EXTENSION_VERSION });
}

// The fields of an acceptance event; only these travel to the program, which
// checks their contents.
const EVENT_FIELDS = ["articleId", "occurredAt", "eventId", "shelfAddress", "address", "alreadyReceived"];

function acceptanceMessage(event) {
  const copy = {};
  for (const key of EVENT_FIELDS) if (Object.prototype.hasOwnProperty.call(event, key)) copy[key] = event[key];
  return { type: "event", extensionVersion: EXTENSION_VERSION, event: copy };
}

// A page of the extension itself (the popup, also when it is open in a tab),
// as opposed to the relay, a content script in a page of the web.
const OWN_PAGES = chrome.runtime.getURL("");
const fromOwnPage = (sender) => typeof sender.url === "string" && sender.url.startsWith(OWN_PAGES);

chrome.runtime.onMessage.addListener((request, sender, respond) => {
  if (sender.id !== chrome.runtime.id || !request || typeof request !== "object") return false;
  if (request.kind === "event" && sender.tab && !fromOwnPage(sender) && request.event && typeof request.event === "object") {
    send(acceptanceMessage(request.event)).then(respond);
    return true;
  }
  if (request.kind === "status" && fromOwnPage(sender)) {
    ping().then(respond);
    return true;
  }
  return false;
});

chrome.alarms.onAlarm.addListener((alarm) => {
  if (alarm.name === PING_ALARM) ping();
});

chrome.alarms.create(PING_ALARM, { periodInMinutes: 1 });
hello();
