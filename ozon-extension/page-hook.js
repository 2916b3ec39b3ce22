// Content script in the page's own world. The page reports a confirmed
// acceptance with
//
//   window.postMessage({
//     type: "morvane:acceptance",
//     event: { articleId, shelfAddress, address, eventId, occurredAt, alreadyReceived },
//   }, "*");
//
// (eventId and occurredAt are filled in when missing); the hook hands the
// event to the relay, and the program's answer comes back to the page as
// { source: "morvane-relay", type: "morvane:result", eventId, reply }.
"use strict";

(() => {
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
    if (!data || typeof data !== "object" || data.type !== "morvane:acceptance") return;
    if (!data.event || typeof data.event !== "object") return;
    window.postMessage({ source: "morvane-page-hook", type: "event", event: eventOf(data.event) }, window.location.origin);
  });
})();
