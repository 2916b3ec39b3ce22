// The popup: whether the program answers now, and the outcome of the last
// acceptance sent to it.
"use strict";

const STATUS_TEXT = {
  connected: "отвечает",
  app_not_running: "не запущена",
  bad_request: "отклонила запрос",
  bad_response: "ответила неверно",
  timeout: "не ответила вовремя",
};

function describe(reply) {
  const words = STATUS_TEXT[reply.status] || "неизвестный ответ";
  return `${words} (${reply.status})`;
}

function showStatus(reply) {
  const el = document.getElementById("status");
  el.dataset.status = reply.status || "";
  el.textContent = describe(reply);
}

function showLastEvent(entry) {
  const el = document.getElementById("last-event");
  if (!entry) return;
  const at = new Date(entry.at).toLocaleTimeString("ru-RU");
  el.dataset.status = entry.status || "";
  el.textContent = `${at}: ${describe(entry)}${entry.error ? " — " + entry.error : ""}`;
}

document.getElementById("version").textContent = chrome.runtime.getManifest().version;
// The stored answer shows until the live one arrives, never after it.
let live = false;
const showLive = (reply) => {
  live = true;
  showStatus(reply);
};
chrome.storage.local.get(["lastReply", "lastEvent"]).then(({ lastReply, lastEvent }) => {
  if (lastReply && !live) showStatus(lastReply);
  showLastEvent(lastEvent);
});
chrome.runtime.sendMessage({ kind: "status" }).then(showLive, () => showLive({ status: "app_not_running" }));
chrome.storage.onChanged.addListener((changes) => {
  if (changes.lastEvent) showLastEvent(changes.lastEvent.newValue);
});
