// Content script in the page's own world ("world": "MAIN" in manifest.json):
// it sees none of the extension's globals, and the manifest gives it no file
// to share with relay.js. The page reports a confirmed acceptance with
//
//   window.postMessage({
//     type: ACCEPTANCE,
//     event: { articleId, shelfAddress, address, eventId, occurredAt, alreadyReceived },
//   }, "*");
//
// (eventId and occurredAt are filled in when missing); the hook hands the
// event to the relay, which answers the page (the answer's tags: relay.js).
"use strict";

(() => {
  const ACCEPTANCE = "morvane:acceptance";
  // What relay.js takes from the hook (FROM_HOOK, HOOK_TYPE there): the one
  // pair of tags written on both sides of the world boundary.
  const TO_RELAY = { source: "morvane-page-hook", type: "event" };

  function newEventId() {
    return crypto.randomUUID ? crypto.randomUUID() : `${Date.now()}-${Math.random().toString(16).slice(2)}`;
  }

  // The page's event with its id and time filled in; the service worker
  // keeps only the event's own fields (EVENT_FIELDS in background.js).
  function eventOf(input) {
    const event = { ...input };
    if (event.eventId === undefined) event.eventId = newEventId();
    if (event.occurredAt === undefined) event.occurredAt = new Date().toISOString();
    event.alreadyReceived = input.alreadyReceived === true;
    return event;
  }

  window.addEventListener("message", (e) => {
    if (e.source !== window) return;
    const data = e.data;
    if (!data || typeof data !== "object" || data.type !== ACCEPTANCE) return;
    if (!data.event || typeof data.event !== "object") return;
    window.postMessage({ ...TO_RELAY, event: eventOf(data.event) }, window.location.origin);
  });
})();
