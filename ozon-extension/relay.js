// Content script (the extension's own world): carries acceptance events from
// the page hook to the service worker and the program's answer back to the
// page as { source: ANSWER_SOURCE, type: ANSWER_TYPE, eventId, reply }.
"use strict";

(() => {
  // The hook's messages (TO_RELAY in page-hook.js, which runs in the page's
  // world and so cannot share these with this file).
  const FROM_HOOK = "morvane-page-hook";
  const HOOK_TYPE = "event";
  const ANSWER_SOURCE = "morvane-relay";
  const ANSWER_TYPE = "morvane:result";

  window.addEventListener("message", (e) => {
    if (e.source !== window || e.origin !== window.location.origin) return;
    const data = e.data;
    if (!data || typeof data !== "object" || data.source !== FROM_HOOK || data.type !== HOOK_TYPE) return;
    const event = data.event;
    if (!event || typeof event !== "object") return;
    const answer = (reply) =>
      window.postMessage(
        { source: ANSWER_SOURCE, type: ANSWER_TYPE, eventId: event.eventId, reply },
        window.location.origin,
      );
    chrome.runtime.sendMessage({ kind: "event", event }).then(answer, (err) =>
      answer({ ok: false, status: "app_not_running", error: String(err && err.message ? err.message : err) }),
    );
  });
})();
