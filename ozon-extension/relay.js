// Content script (the extension's own world): carries acceptance events from
// the page hook to the service worker and the program's answer back.
"use strict";

(() => {
  const FROM_HOOK = "morvane-page-hook";
  const FROM_RELAY = "morvane-relay";

  window.addEventListener("message", (e) => {
    if (e.source !== window || e.origin !== window.location.origin) return;
    const data = e.data;
    if (!data || typeof data !== "object" || data.source !== FROM_HOOK || data.type !== "event") return;
    const event = data.event;
    if (!event || typeof event !== "object") return;
    const answer = (reply) =>
      window.postMessage({ source: FROM_RELAY, type: "morvane:result", eventId: event.eventId, reply }, window.location.origin);
    chrome.runtime.sendMessage({ kind: "event", event }).then(answer, (err) =>
      answer({ ok: false, status: "app_not_running", error: String(err && err.message ? err.message : err) }),
    );
  });
})();
